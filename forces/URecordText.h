// Texts that players and scripts give (stack and unit names and the like) on their way into
// the positional save records. A record holds one text per line and its readers find blocks
// by lines that begin with "{", and the list forms of the records split at "|" and "&": a raw
// name could shift the fields of a record or inject a block into a file that another player's
// copy reads. Names are cleaned where they are set and escaped where they are written, so
// that reading gives back the name that was written.
#pragma once

#include <cstdint>
#include <string>

// Control characters (bytes below 32 and 127) become blanks; blanks at both ends go (the
// record readers trim every line).
std::string CleanPlayerText(const std::string& S);

// The line form of a text: "%" as "%25", "{" as "%7B", "|" as "%7C", "&" as "%26", control
// characters cleaned as above, and a text that is exactly "NULL" (the record's empty text)
// written "%4EULL". Any other text, the common case, is written as it is.
std::string EscapeRecordText(const std::string& S);

// Back from the line form: only the escapes above are decoded; any other "%" stays as
// it is, so that texts written before escaping existed read as they were.
std::string UnescapeRecordText(const std::string& S);

// The integer lines of the forces' records: a trimmed line of digits and "-" only (at least
// one character) counts as an integer line; its value is 0 when it still converts to none
// (a misplaced "-", a value beyond 32 bits).
bool IsRecordInteger(const std::string& Trimmed);
int32_t RecordInteger(const std::string& Trimmed);

// "NULL" for the empty text, else the line form; and back.
std::string RecordTextLine(const std::string& S);
std::string RecordTextFromLine(const std::string& Trimmed);

// The block readers' tag test: the trimmed line begins with Tag, without regard to case.
bool LineBeginsWithTag(const std::string& Line, const std::string& Tag);
