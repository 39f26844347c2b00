// What the merge of the orders files trusts of an orders file: how one is read, when its
// record is refused, how the names it gives are cleaned and which of the faction's own values
// it may set. The merge phases themselves are members of the turn host (host/UHost.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TFaction;
class TStringList;

// Longest name, in bytes, that an orders file may give a stack, unit or structure; a longer
// one is cut at a character's start.
constexpr size_t MaxOrdersNameLength = 64;

// What an orders file gave.
enum class TOrdersFileState { Orders, Missing, Outdated, TooShort, Refused };

// Reads the orders file of a faction for the turn: its lines when it holds orders of that
// turn (line 16, counting the first as 0, is the turn it was written in); else why not, Why
// saying why a file was refused.
TOrdersFileState ReadOrdersText(const std::string& FileName, int32_t Turn, TStringList& Lines, std::string& Why);
// Why the request faction R read from F's orders file cannot stand for F (the empty text when
// it can): a record of another faction, or not under F's password. Never says a password.
std::string CheckOrdersRecord(const TFaction& F, const TFaction& R);
// A name as an orders file may give it: without "|", "&", "¤" and control characters (line
// breaks among them), trimmed and cut to MaxOrdersNameLength.
std::string CleanOrdersName(const std::string& Name);
// F takes the faction-wide decisions of its request R: simple game-actor requests of actors
// its pools offer, sales (within its stock) and purchases of known merchandises, and tax rates
// 0 to 5 within 0 and its highest rate of each.
void TakeFactionOrders(TFaction& F, const TFaction& R);
