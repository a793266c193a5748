// The main window (EXEEdit) of corvatel-edit.exe: the main form drawn by a
// FormWindow, its commands handed to the form, and the name editor and the
// Add Exe Data dialog shown modally over it.
#pragma once

#include <windows.h>

#include <memory>

#include "forms/main_form.h"
#include "win32/form_window.h"

namespace corvatel::win32 {

class MainWindow : public forms::MainView, private FormEvents {
public:
    // The session has been started and may hold a file already.
    MainWindow(HINSTANCE instance, Session& session, forms::UserQuestions& questions,
               forms::ArchiveLibrary& library);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override;

    FormWindow& window() { return *window_; }
    forms::MainForm& form() { return form_; }
    void show(int how) { window_->show(how); }
    // Tells the user what went wrong at start.
    void reportStartup(const StartupReport& report) { form_.reportStartup(report); }

    // forms::MainView
    void refresh() override;
    void focus(std::string_view control) override;
    void closeWindow(bool accepted) override;
    void showNameEditor() override;
    void showAddVersion(const std::string& exePath) override;
    Status startProgram(const std::string& file) override;

private:
    // FormEvents
    void clicked(std::string_view button) override;
    void menuChosen(std::string_view item) override;
    void menuOpening(std::string_view menu) override;
    void textEdited(std::string_view box, std::string text) override;
    void closeAsked() override;
    void fileDropped(const std::string& file) override;
    void toolTipShowing(std::string_view control) override;
    void posted(UINT message, WPARAM w, LPARAM l) override;

    HINSTANCE instance_;
    Session& session_;
    forms::UserQuestions& questions_;
    forms::MainForm form_;
    std::unique_ptr<FormWindow> window_;
};

}  // namespace corvatel::win32
