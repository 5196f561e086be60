#pragma once

#include <QPointer>

class QProgressBar;
class QWidget;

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
// bar being destroyed: its panel is still shown and hidden then.
class ProgressBarTarget final : public ProgressTarget {
public:
    static constexpr const char* kTagProperty = "Tag";

    explicit ProgressBarTarget(QProgressBar* bar);
    void SetPercent(int percent) override;
    void SetTag(int tag) override;
    bool ParentVisible() const override;
    void SetParentVisible(bool visible) override;

private:
    QWidget* panel() const;

    QPointer<QProgressBar> bar_;
    QPointer<QWidget> panel_; // the bar's parent when the target was made
};

} // namespace yx::online
