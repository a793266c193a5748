// Views and an archive library for the forms' tests, free of any test
// framework: they record what the forms ask of them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/archive_library.h"
#include "forms/main_form.h"
#include "forms/view.h"

namespace corvatel::forms::test {

// A view that draws nothing and records what it is asked.
class RecordingView : public FormView {
public:
    int refreshes = 0;
    std::vector<std::string> focused;
    std::optional<bool> closed;  // accepted or not, once closed

    void refresh() override { ++refreshes; }
    void focus(std::string_view control) override { focused.emplace_back(control); }
    void closeWindow(bool accepted) override { closed = accepted; }
};

class RecordingMainView : public MainView {
public:
    int refreshes = 0;
    std::vector<std::string> focused;
    std::optional<bool> closed;
    int nameEditors = 0;
    std::vector<std::string> addVersions;  // the files the dialog was shown for
    std::vector<std::string> started;      // the programs started
    std::string startFailure;              // empty: the program starts
    // Run while a modal window is "shown"; by default nothing happens there.
    std::function<void()> inNameEditor;
    std::function<void(const std::string&)> inAddVersion;

    void refresh() override { ++refreshes; }
    void focus(std::string_view control) override { focused.emplace_back(control); }
    void closeWindow(bool accepted) override { closed = accepted; }
    void showNameEditor() override {
        ++nameEditors;
        if (inNameEditor) inNameEditor();
    }
    void showAddVersion(const std::string& exePath) override {
        addVersions.push_back(exePath);
        if (inAddVersion) inAddVersion(exePath);
    }
    Status startProgram(const std::string& file) override {
        started.push_back(file);
        if (startFailure.empty()) return {};
        return Error::other(file, startFailure);
    }
};

// An archive library with set answers: whether it opens an archive, what it
// lists; each call recorded.
class FakeLibrary : public ArchiveLibrary {
public:
    std::optional<std::string> openFailure;  // none: the library opens it
    std::size_t files = 3;
    std::vector<std::pair<std::string, std::uint64_t>> calls;

    Result<ArchiveOpening> tryOpen(const std::string& path, std::uint64_t start) override;
    Result<ArchiveListing> list(const std::string& path, std::uint64_t start) override;
};

}  // namespace corvatel::forms::test
