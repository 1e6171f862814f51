/*
 * Builds the form together with its tray icon. The form gets an adapter that forwards its tray
 * calls to the icon, while the icon itself becomes a child found again by name.
 */
#include "app/WindowWithTray.h"

#include "system/tray/TrayIcon.h"

namespace kelvo {

namespace {

class TrayIconView : public TrayView {
public:
    explicit TrayIconView(TrayIcon& icon) : icon_(icon) {}

    void setPicture(int level) override { icon_.setPicture(level); }
    void setHint(const std::string& hint) override { icon_.setHint(hint); }
    void setAttention(bool attention) override { icon_.setAttention(attention); }
    void setMenu(QMenu* menu, std::function<bool(const QAction*)> bringsToFront) override
    {
        icon_.setPopupMenu(menu);
        icon_.setBringsToFront(bringsToFront);
    }
    void show() override { icon_.show(); }

private:
    // Not owned: the icon must outlive every call through this view.
    TrayIcon& icon_;
};

} // namespace

std::unique_ptr<TForm1> makeWindowWithTray(FormSetup setup, ErrorReport& errorReport)
{
    auto icon = std::make_unique<TrayIcon>();
    icon->setObjectName(QStringLiteral("TrayIcon"));
    setup.tray = std::make_unique<TrayIconView>(*icon);
    // Until the form exists the unique_ptr still owns the icon, so an exception here frees it.
    auto form = std::make_unique<TForm1>(std::move(setup), errorReport);
    // The window holds the view; the icon, made before it, becomes its child.
    icon.release()->setParent(form.get());
    return form;
}

TrayIcon& trayIconOf(const TForm1& form)
{
    return controlOf<TrayIcon>(form, "TrayIcon");
}

} // namespace kelvo
