#pragma once

// The application object: runs the main window modally, which is the whole life of the program.
class CWallpaperApp {
public:
    CWallpaperApp();

    // Style, palette and translations shared by the program and its widget tests. Needs a
    // QApplication.
    static void setUpToolkit();

    // Runs the program. Returns false: when the main window is gone there is nothing left to run.
    bool InitInstance();
};
