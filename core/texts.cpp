/*
 * Puts together the message texts that take a line break or file names. The caller passes the line
 * break, so no line ending is fixed here.
 */
#include "core/texts.h"

namespace corvatel {
namespace {

std::string Joined(std::string_view first, std::string_view lineBreak, std::string_view second) {
    std::string text(first);
    text += lineBreak;
    text += second;
    return text;
}

}  // namespace

std::string AccessErrorText(std::string_view lineBreak) {
    return Joined(kCannotWriteText, lineBreak, kFileInUseText);
}

std::string RemoveQuestionText(std::string_view lineBreak) {
    return Joined(kRemoveQuestionFirstLine, lineBreak, kRemoveQuestionSecondLine);
}

// Both names go in unchanged: "a.mpq" was imported into "b.exe" successfully.
std::string ImportedText(std::string_view archive, std::string_view exe) {
    std::string text = "\"";
    text += archive;
    text += "\" was imported into \"";
    text += exe;
    text += "\" successfully.";
    return text;
}

}  // namespace corvatel
