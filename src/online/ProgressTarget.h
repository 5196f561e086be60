#pragma once

#include <QPointer>

class QProgressBar;

// What a download shows its progress on: a percentage, the bar's general-purpose counter (the
// loading animation keeps its phase there), and the visibility of the bar's parent panel.
class TProgressTarget {
public:
    virtual ~TProgressTarget() = default;
    virtual void SetPercent(int percent) = 0;
    virtual void SetTag(int tag) = 0;
    virtual bool ParentVisible() const = 0;
    virtual void SetParentVisible(bool visible) = 0;
};

// A QProgressBar as progress target; its Tag is the bar's dynamic property "Tag". Survives the
// bar being destroyed (then it does nothing).
class TProgressBarTarget final : public TProgressTarget {
public:
    static constexpr const char* kTagProperty = "Tag";

    explicit TProgressBarTarget(QProgressBar* bar);
    void SetPercent(int percent) override;
    void SetTag(int tag) override;
    bool ParentVisible() const override;
    void SetParentVisible(bool visible) override;

private:
    QPointer<QProgressBar> bar_;
};
