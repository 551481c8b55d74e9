// The program entry of the game: the command line, the application with its title, the
// main form, the message loop, and the form's destruction when the loop ends.
#include "app/CommandLine.h"
#include "app/UnitMain.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "platform/Application.h"
#include "platform/FfmpegMovie.h"
#include "platform/SdlAudio.h"
#include "platform/SdlBackend.h"

#include <cstdio>
#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
    // The switches are read before anything opens: a bad one ends the program at once.
    const TCommandLineResult commandLine = ParseCommandLine(argc, argv);
    if (!commandLine.Ok) {
        std::fprintf(stderr, "vostrane: %s\n%s", commandLine.Error.c_str(), CommandLineUsage().c_str());
        return CommandLineErrorStatus;
    }
    if (commandLine.Line.Help) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }
#ifdef __GLIBC__
    // A fixed threshold: blocks of 128 KiB and more (frames of the menus and grounds) are
    // mapped alone and given back when freed. By default glibc raises the threshold to the
    // largest block freed, so after the first battle a ground picture came from the heap
    // and each later battle left the process some megabytes larger.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    TSdlBackend backend;
    TSdlAudio audio;
    TFfmpegMovieBackend movies;
    Application.Initialize(backend);
    Application.SetTitle("Vostrane");
    // A battle the game does not have ends the program before its window opens.
    {
        BuildFolderTable(ExtractFilePath(Application.ExeName()));
        std::string error;
        if (!CommandLineBattleFound(commandLine.Line, error)) {
            std::fprintf(stderr, "vostrane: %s\n", error.c_str());
            return CommandLineErrorStatus;
        }
    }
    int status = 0;
    {
        TFormMain form(backend, audio, movies);
        try {
            form.FormCreate();
            std::string error;
            if (SettingsLoaded && !ApplyCommandLine(commandLine.Line, error)) {
                std::fprintf(stderr, "vostrane: %s\n", error.c_str());
                Application.Terminate();
                status = CommandLineErrorStatus;
            }
        } catch (const std::exception& e) {
            // A start-up step failed beyond what its own handling covers (a display that
            // cannot be opened): the user is told and the program ends in order.
            Application.MessageBox(e.what(), Application.Title());
            Application.Terminate();
            status = 1;
        }
        Application.Run();
        form.FormDestroy();
        if (!SettingsLoaded) status = 1;
    }
    return status;
}
