// The configuration dialog's window, laid out at fixed pixel positions, and its one
// handler. What the handler writes is decided in SetupSave, which has no toolkit.
#include "setup/UnitSetupForm.h"

#include "setup/SetupSave.h"

#include <string>

TFormMain* FormMain = nullptr;

namespace {

constexpr int FormWidth = 294;
constexpr int FormHeight = 251;

// The toolkit's default button is taller than the form's 25 pixels; its padding goes, so
// the size request holds.
constexpr const char* FormStyle = "#btnSave { min-height: 0; padding-top: 0; padding-bottom: 0; }";

GtkWidget* RadioButton(GtkWidget* fixed, GtkWidget* groupOf, const char* caption, int x, int y) {
    GtkWidget* button = groupOf
                            ? gtk_radio_button_new_with_label_from_widget(
                                  GTK_RADIO_BUTTON(groupOf), caption)
                            : gtk_radio_button_new_with_label(nullptr, caption);
    gtk_fixed_put(GTK_FIXED(fixed), button, x, y);
    return button;
}

bool Checked(GtkWidget* button) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)) != FALSE;
}

} // namespace

TFormMain::TFormMain() : Settings(ZeroSettings()) {
    FormMain = this;
    Form = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(Form), "Configuration");
    gtk_window_set_position(GTK_WINDOW(Form), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(Form), FALSE);
    g_signal_connect(Form, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<TFormMain*>(self)->Form = nullptr;
                         gtk_main_quit();
                     }),
                     this);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, FormStyle, -1, nullptr);

    // The fixed area is the client area; the window is as big as it asks.
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, FormWidth, FormHeight);
    gtk_container_add(GTK_CONTAINER(Form), fixed);

    // A wrapped label that wants no more than its 252 pixels (its natural width would be
    // the whole text on one line) and grows downwards when the desktop's font needs more
    // than the two lines of 26 pixels.
    Label1 = gtk_label_new(
        "Select basic configuration. You can change everything inside the game. ");
    gtk_label_set_line_wrap(GTK_LABEL(Label1), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(Label1), 1);
    gtk_label_set_xalign(GTK_LABEL(Label1), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(Label1), 0.0f);
    gtk_widget_set_size_request(Label1, 252, 26);
    gtk_fixed_put(GTK_FIXED(fixed), Label1, 16, 14);

    rbnSafe = RadioButton(fixed, nullptr, "Safe (everything is off)", 90, 78);
    rbnMin = RadioButton(fixed, rbnSafe, "Minimum", 90, 103);
    rbnOpt = RadioButton(fixed, rbnSafe, "Optimal", 90, 128);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(rbnOpt), TRUE);

    btnSave = gtk_button_new_with_label("Save");
    gtk_widget_set_name(btnSave, "btnSave");
    gtk_style_context_add_provider(gtk_widget_get_style_context(btnSave), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_widget_set_size_request(btnSave, 75, 25);
    gtk_fixed_put(GTK_FIXED(fixed), btnSave, 109, 171);
    g_signal_connect(btnSave, "clicked", G_CALLBACK(+[](GtkWidget* sender, gpointer self) {
                         static_cast<TFormMain*>(self)->btnSaveClick(sender);
                     }),
                     this);
    g_object_unref(css);
}

TFormMain::~TFormMain() {
    if (Form) gtk_widget_destroy(Form);
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::Show() { gtk_widget_show_all(Form); }

void TFormMain::btnSaveClick(GtkWidget*) {
    FillFromChoice(Settings, {Checked(rbnSafe), Checked(rbnMin), Checked(rbnOpt)});
    std::string error = WriteSetupFile(SetupFileName, Settings);
    if (!error.empty()) {
        // Which file could not be written, in the file system's own spelling made readable.
        gchar* folder = g_get_current_dir();
        gchar* path = g_build_filename(folder, SetupFileName, nullptr);
        gchar* shown = g_filename_display_name(path);
        MessageBox(GTK_MESSAGE_ERROR, error.c_str(), shown);
        g_free(shown);
        g_free(path);
        g_free(folder);
        return;
    }
    MessageBox(GTK_MESSAGE_INFO, SetupSavedText, nullptr);
    gtk_widget_destroy(Form); // the "destroy" handler ends the message loop
}

void TFormMain::MessageBox(GtkMessageType type, const char* text, const char* secondary) {
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(Form), GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_OK, "%s", text);
    if (secondary) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", secondary);
    gtk_window_set_title(GTK_WINDOW(box), g_get_application_name());
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}
