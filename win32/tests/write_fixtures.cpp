// Writes the executables window_test.sh drives the window on into a folder:
// game.exe, a built-in game version without an archive, and editor.exe, a
// built-in editor version.
//   write_fixtures FOLDER
#include <cstdio>
#include <string>

#include "core/io/file_io.h"
#include "core/tests/support/builders.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_fixtures FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::string game = corvatel::test::BuiltinGameExe(0);
    game.resize(1'000'448, '\x90');  // a multiple of 512, as an archive would follow
    const std::pair<const char*, std::string> files[] = {
        {"game.exe", game},
        {"editor.exe", corvatel::test::BuiltinEditorExe(1)},
    };
    for (const auto& [name, bytes] : files) {
        if (!corvatel::io::ReplaceWith(folder + "\\" + name, bytes).ok()) {
            std::fprintf(stderr, "write_fixtures: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
