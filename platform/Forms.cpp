#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>

#include "platform/Layouts.h"

TApplication Application;

TForm::TForm(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_DeleteOnClose, false);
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

void TForm::showEvent(QShowEvent*) {
    if (OnShow)
        OnShow();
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
