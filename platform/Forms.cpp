#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <algorithm>

#include "platform/Layouts.h"
#include "platform/WindowHints.h"

TApplication Application;

TForm::TForm() {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A parent makes Qt set the transient parent, which the window manager
    // reads as WM_TRANSIENT_FOR, but only for a dialog window.
    if (TForm* main = Application.MainForm())
        setParent(main, Qt::Dialog);
}

void TForm::DoCreate() {
    FCreated = true;
    if (OnCreate)
        OnCreate();
}

void TForm::DoDestroy() {
    if (OnDestroy)
        OnDestroy();
}

bool TForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && FCreated && OnActivate)
        OnActivate();
    return QWidget::event(e);
}

void TForm::resizeEvent(QResizeEvent*) {
    ArrangeChildren(this);
    if (FCreated && OnResize)
        OnResize();
}

void TForm::showEvent(QShowEvent* e) {
    if (!e->spontaneous() && parentWidget()) {
        CentreOverOwner();
        // The main window's entry stands for its dialogs.
        SkipTaskbar(this);
    }
    if (OnShow)
        OnShow();
}

void TForm::CentreOverOwner() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!isWindow() || !owner || !owner->isVisible())
        return;
    QRect placed(QPoint(0, 0), frameGeometry().size());
    placed.moveCenter(owner->frameGeometry().center());
    // Kept on the owner's screen where the owner hangs over its edge.
    if (const QScreen* screen = owner->screen()) {
        const QRect avail = screen->availableGeometry();
        placed.moveLeft(
            std::max(avail.left(), std::min(placed.left(), avail.right() + 1 - placed.width())));
        placed.moveTop(
            std::max(avail.top(), std::min(placed.top(), avail.bottom() + 1 - placed.height())));
    }
    move(placed.topLeft());
}

void TForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        for (TButton* b : findChildren<TButton*>())
            if (b->Cancel && b->isVisible() && b->isEnabled() && b->window() == this) {
                b->click();
                return;
            }
    }
    QWidget::keyPressEvent(e);
}

void TForm::closeEvent(QCloseEvent* e) {
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(action);
    if (action == TCloseAction::caNone) {
        e->ignore();
        return;
    }
    e->accept();
    // Closing the main form ends the event loop and with it the program.
    if (this == Application.MainForm())
        QCoreApplication::quit();
}

void TForm::hideEvent(QHideEvent*) { FinishModal(); }

void TForm::Close() {
    if (!isVisible()) {
        FinishModal();
        return;
    }
    close();
}

void TForm::ShowModal(std::function<void(TModalResult)> completion) {
    FModalDone = std::move(completion);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void TForm::FinishModal() {
    if (!FModalDone)
        return;
    auto done = std::move(FModalDone);
    FModalDone = nullptr;
    setWindowModality(Qt::NonModal);
    done(mrCancel);
    // Hand activation back to the main form, as the framework does when a
    // modal form ends: without a window manager nothing else would, and the
    // main form's activation handler would not run. Only while the program is
    // in front, so that it never takes the focus from another program.
    TForm* main = Application.MainForm();
    const QWidget* active = QApplication::activeWindow();
    if (main && main != this && main->isVisible() && (!active || active == this) &&
        QGuiApplication::applicationState() == Qt::ApplicationActive)
        main->activateWindow();
}

void TApplication::Initialize() {
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QLatin1String(AppId));
    // Every window carries it. PNG sizes, not the SVG: no image plugin loads
    // at start-up, and the window system gets each size as drawn.
    QIcon icon;
    for (int n : AppIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(n), QSize(n, n));
    QApplication::setWindowIcon(icon);
    ApplyDarkStyle();
}

void TApplication::CreatePendingForms() {
    auto requests = std::move(FRequests);
    FRequests.clear();
    for (auto& r : requests)
        r();
}

int TApplication::Run() {
    CreatePendingForms();
    TForm* main = MainForm();
    if (!main)
        return 0;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        main->move(avail.center() - QPoint(main->width() / 2, main->height() / 2));
    }
    main->show();
    main->activateWindow();
    int rc = QApplication::exec();
    DestroyForms();
    return rc;
}

void TApplication::DestroyForms() {
    // The main form goes first so its destruction handler can stop work that
    // still refers to the other windows.
    for (TForm* f : FForms)
        f->DoDestroy();
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it)
        delete *it;
    FForms.clear();
}

void ApplyDarkStyle() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(0x1e, 0x22, 0x2b), base(0x14, 0x17, 0x1d), text(0xf0, 0xf0, 0xf0);
    const QColor button(0x2a, 0x30, 0x3c), highlight(0x2b, 0x56, 0x97);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(0x5a, 0x9b, 0xe6));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    QApplication::setPalette(p);
}
