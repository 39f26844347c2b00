// The twelve national attributes of a faction (organization, technological approach, trade
// attitude, government, social overture, religious attitude, economic model, military
// system, power projection, education, national identity, bureaucracy). Each value picks the
// faction attribute definition of its kind with that sub-type (-1: none), whose faction
// modifiers the faction receives; the organization is also the faction's kind.
#pragma once

#include <cstdint>
#include <string>

class TFaction;

class TFactionAtt {
public:
  // All twelve -1, bound to the faction whose modifiers they feed (may be nil).
  explicit TFactionAtt(TFaction* AFaction) : Faction(AFaction) {}
  TFactionAtt(const TFactionAtt&) = delete;
  TFactionAtt& operator=(const TFactionAtt&) = delete;

  int32_t Organization = -1;  // attribute definition kind 120
  int32_t Tech = -1;          // 10
  int32_t Trade = -1;         // 20
  int32_t Government = -1;    // 30
  int32_t Social = -1;        // 40
  int32_t Religion = -1;      // 50
  int32_t Economy = -1;       // 60
  int32_t Military = -1;      // 70
  int32_t Projection = -1;    // 80
  int32_t Education = -1;     // 90
  int32_t NationIdent = -1;   // 100
  int32_t Bureaucracy = -1;   // 110

  // Each stores the value, then rebuilds the faction's modifiers (also for an unchanged
  // value) unless the faction's record is being read.
  void SetOrganization(int32_t Value);
  void SetTech(int32_t Value);
  void SetTrade(int32_t Value);
  void SetGovernment(int32_t Value);
  void SetSocial(int32_t Value);
  void SetReligion(int32_t Value);
  void SetEconomy(int32_t Value);
  void SetMilitary(int32_t Value);
  void SetProjection(int32_t Value);
  void SetEducation(int32_t Value);
  void SetNationIdent(int32_t Value);
  void SetBureaucracy(int32_t Value);

  // The attribute of an attribute definition kind (10 .. 120); -1 for another kind.
  int32_t GetByKind(int32_t Kind) const;

  // Tech, Trade, Government, Social, Religion, Economy, Military, Projection, Education,
  // NationIdent, Bureaucracy, Organization, each followed by "|", then "PH1".
  std::string Serialize() const;
  // An empty text changes nothing. A text of thirteen fields sets the twelve attributes in
  // the order written (a field that is no integer reads 0); any other text is reported and
  // changes nothing: false, and the caller refuses what it was reading.
  bool UnSerialize(const std::string& S);

private:
  TFaction* Faction;
  void Store(int32_t& Field, int32_t Value);
};
