#pragma once
// Window properties as another X client reads them (as xprop does), through a
// connection of its own to the server.
#include <QWidget>
#include <vector>

// The 32-bit items of a window's property once it is set; empty if it stays unset
// for a few seconds (Qt writes properties on its own schedule).
std::vector<unsigned long> AwaitWindowProperty(WId window, const char* name);

// The server's number for an atom name.
unsigned long AtomNamed(const char* name);
