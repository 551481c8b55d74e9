// The program entry of the configuration dialog: the toolkit with the application's
// title, the form, and the message loop, which ends when the form is closed.
#include "setup/UnitSetupForm.h"

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    g_set_application_name("Configuration");
    TFormMain form;
    form.Show();
    gtk_main();
    return 0;
}
