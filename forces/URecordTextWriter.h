// The line form of a player's text (forces/URecordText.h) written straight into a record's
// text: most names need no escape and no cleaning, and are then copied as they are, without
// the temporary strings of the general form.
#pragma once

#include <string>

class TTextWriter;

// True when RecordTextLine(S) is S itself.
bool IsPlainRecordText(const std::string& S);

// Writes RecordTextLine(S) as one line.
void WriteRecordTextLine(TTextWriter& W, const std::string& S);
