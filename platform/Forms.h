#pragma once
// Forms and the application object in the original framework's shape: a form
// reports its lifecycle through handler slots, the application creates the
// requested forms in order when it runs, and a form can be shown modally with
// a completion procedure.
#include <QWidget>
#include <functional>
#include <vector>

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrCancel = 2;

// A form made once the main form exists belongs to it: a dialog window,
// transient for the main window, opened centred over it.
class TForm : public QWidget {
    Q_OBJECT
public:
    TForm();

    std::function<void()> OnCreate, OnActivate, OnShow, OnResize, OnDestroy;
    std::function<void(TCloseAction&)> OnClose;

    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientSize(int w, int h) { resize(w, h); }

    // Hides the form (through OnClose); ends a modal display and runs its completion.
    void Close();
    void ShowModal(std::function<void(TModalResult)> completion);
    bool IsModal() const { return bool(FModalDone); }

    // Run by the application object: the creation and destruction events.
    void DoCreate();
    void DoDestroy();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Escape presses the form's visible Cancel button.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CentreOverOwner();
    void FinishModal();
    std::function<void(TModalResult)> FModalDone;
    bool FCreated = false;
};

class TApplication {
public:
    // The dark visual style shared by every window.
    void Initialize();
    // Records a request; Run creates the forms in request order, each global
    // reference set before that form's creation handler runs.
    template <class T> void CreateForm(T*& ref) {
        FRequests.push_back([this, &ref] {
            T* form = new T();
            ref = form;
            FForms.push_back(form);
            form->DoCreate();
        });
    }
    // Creates the forms, shows the first one and runs the event loop until it
    // closes; then destroys the forms.
    int Run();
    void CreatePendingForms();
    void DestroyForms();
    TForm* MainForm() const { return FForms.empty() ? nullptr : FForms.front(); }

private:
    std::vector<std::function<void()>> FRequests;
    std::vector<TForm*> FForms;
};

extern TApplication Application;

// The desktop id: the name of the desktop entry, the icon and the metainfo.
inline const char* const AppId = "org.orbiview.Orbiview";
// The sizes of the icon built into the program, in pixels.
inline constexpr int AppIconSizes[] = {16, 24, 32, 48, 64, 128};

void ApplyDarkStyle();
