#pragma once

#include <QPointer>

class QProgressBar;

namespace yx::online {

// What a download shows its progress on: a percentage, the bar's general-purpose counter (the
// loading animation keeps its phase there), and the visibility of the bar's parent panel.
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    virtual void SetPercent(int percent) = 0;
    virtual void SetTag(int tag) = 0;
    virtual bool ParentVisible() const = 0;
    virtual void SetParentVisible(bool visible) = 0;
};

// A QProgressBar as progress target; its Tag is the bar's dynamic property "Tag". Survives the
// bar being destroyed (then it does nothing).
class ProgressBarTarget final : public ProgressTarget {
public:
    static constexpr const char* kTagProperty = "Tag";

    explicit ProgressBarTarget(QProgressBar* bar);
    void SetPercent(int percent) override;
    void SetTag(int tag) override;
    bool ParentVisible() const override;
    void SetParentVisible(bool visible) override;

private:
    QPointer<QProgressBar> bar_;
};

} // namespace yx::online
