#include "files/write_failure_text.h"

namespace vornel::bridge {

std::optional<QString> writeFailureText(MarkWriteFailure failure) {
  switch (failure) {
    case MarkWriteFailure::noPermission: return QStringLiteral("Vornel isn’t allowed to write in its folder");
    case MarkWriteFailure::noSpace: return QStringLiteral("no space left on its disk");
    // As the file writer words it (files::refusal_text).
    case MarkWriteFailure::fileNotWritable: return QStringLiteral("Vornel isn’t allowed to write this file");
    case MarkWriteFailure::busy: return QStringLiteral("another Vornel is still writing this file");
    case MarkWriteFailure::heldByAnotherProgram: return QStringLiteral("another program is holding this file");
    case MarkWriteFailure::cutShort:
      return QStringLiteral(
          "a rewrite of this file was cut short, so it may be half written; once it is as you want it, remove its "
          "mark with “setfattr -x user.vornel.rewrite”");
    case MarkWriteFailure::cutShortByAnotherUser:
      return QStringLiteral(
          "another user’s Vornel was cut short rewriting this file and puts it right when it next starts; if it is "
          "already as you want it, remove its mark with “setfattr -x user.vornel.rewrite”");
    case MarkWriteFailure::tooLarge: return QStringLiteral("this file is too large for Vornel to rewrite in place");
    case MarkWriteFailure::photoNotWritable:
    case MarkWriteFailure::unreadableMetadata:
    case MarkWriteFailure::unsupportedFormat:
    case MarkWriteFailure::metadataTooLarge:
    case MarkWriteFailure::abandoned:
    case MarkWriteFailure::other: break;
  }
  return std::nullopt;
}

}  // namespace vornel::bridge
