// The configuration dialog's one form: a fixed 294x251 window with the explanation, the
// three presets as one radio group and the "Save" button that writes the settings file.
#pragma once

#include "data/UnitSettings.h"

#include <gtk/gtk.h>

class TFormMain {
public:
    // Builds the window and its controls (hidden); Optimal is checked.
    TFormMain();
    ~TFormMain();
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    void Show();

    // Writes "Vostrane.set" in the working directory from the checked preset, confirms
    // and closes the form; a failed write shows the system's error text and the form
    // stays open.
    void btnSaveClick(GtkWidget* Sender);

    GtkWidget* Form = nullptr; // the window; null once it has been destroyed
    GtkWidget* Label1 = nullptr;
    GtkWidget* rbnSafe = nullptr;
    GtkWidget* rbnMin = nullptr;
    GtkWidget* rbnOpt = nullptr;
    GtkWidget* btnSave = nullptr;

private:
    // Shows a modal message box over the form and waits until it is closed.
    void MessageBox(GtkMessageType type, const char* text, const char* secondary);

    SettingsType Settings; // zero at creation, then the last preset saved
};

extern TFormMain* FormMain;
