/*
 * Builds the user messages that need assembling at run time, from the fixed words in the header
 * and the caller's values. Two-line messages go through one helper that takes the line break as an
 * argument, so a front end picks its own. The functions keep no state and return fresh strings.
 */
#include "core/edit/texts.h"

namespace corvatel {
namespace {

std::string Joined(std::string_view first, std::string_view lineBreak, std::string_view second) {
    std::string text(first);
    text += lineBreak;
    text += second;
    return text;
}

}  // namespace

std::string NoArchiveMessage(const std::optional<LaterFormat>& later) {
    std::string message(kNoArchiveText);
    if (later) message += "\n" + LaterFormatText(*later);
    return message;
}

std::string AccessErrorText(std::string_view lineBreak) {
    return Joined(kCannotWriteText, lineBreak, kFileInUseText);
}

std::string RemoveQuestionText(std::string_view lineBreak) {
    return Joined(kRemoveQuestionFirstLine, lineBreak, kRemoveQuestionSecondLine);
}

std::string RemoveCutText(std::uint64_t offset, std::uint64_t bytes,
                          std::string_view libraryFailure, std::string_view lineBreak) {
    std::string text = "The file is cut at offset " + std::to_string(offset) + ": the " +
                       std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
                       " from there to its end are removed.";
    // An empty reason ends the message here, so reason[0] below always exists.
    if (libraryFailure.empty()) return text;
    std::string reason(libraryFailure);
    // Only ASCII a to z is raised, whatever the locale: "bad header" becomes "Bad header." with
    // the full stop added below.
    if (reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    return Joined(text, lineBreak, reason + ".");
}

std::string ImportedUnopenedText(std::string_view libraryFailure) {
    return std::string(libraryFailure) + "; the archive is imported as it is";
}

std::string ImportedText(std::string_view archive, std::string_view exe) {
    std::string text = "\"";
    text += archive;
    text += "\" was imported into \"";
    text += exe;
    text += "\" successfully.";
    return text;
}

}  // namespace corvatel
