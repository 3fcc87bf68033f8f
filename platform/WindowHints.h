#pragma once
// Hints to the window manager that Qt has no API for.
class QWidget;

// Asks for no taskbar entry (_NET_WM_STATE_SKIP_TASKBAR on X11; nothing on other
// platforms). Call while the window is created but not yet mapped, on every
// showing: the window manager drops the state when the window is withdrawn.
void SkipTaskbar(QWidget* window);
