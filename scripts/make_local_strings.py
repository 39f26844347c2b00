#!/usr/bin/env python3
"""Writes the sample module's localized-strings file, data/MXB/Settings/LocalStrings.csv.

Every key of the program's key table (read from core/ULocalize.cpp) gets an English text in the
first language column: a hand-written one where the program shows it in a sentence or a
dialog, otherwise one spelt out from the key's own words. The second (French) column is filled
for a few keys only, so that the language choice and empty cells are exercised. Tips, the turn
names for 4, 12, 24 and 48 turns a year and a few game terms follow. The file is written in
Windows-1252 with CR LF line ends; "\xa4" marks placeholders and "\xa7" a line break.

Run from the repository root:  python3 scripts/make_local_strings.py
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "core", "ULocalize.cpp")
TARGET = os.path.join(ROOT, "data", "MXB", "Settings", "LocalStrings.csv")

P = "\u00a4"  # placeholder marker
BR = "\u00a7"  # line break in strMailSend

ENGLISH = {
    "strYes": "Yes", "strNo": "No", "strUnknown": "Unknown",
    "strDay": "day", "strDays": "days", "strTurn": "turn", "strTurns": "turns",
    "strRemain": "left", "strIsActive": "Active", "strTurnRemain": "turns left",
    "strGameEnded": "The game has ended.",
    "strMoney": "money", "strMoneys": "money", "strCapital": "capital", "strCapitals": "capital",
    "strSteel": "steel", "strSteels": "steel", "strCoal": "coal", "strCoals": "coal",
    "strGoods": "goods", "strMineral": "mineral", "strMinerals": "minerals",
    "strRare": "rare good", "strRares": "rare goods", "strOil": "oil", "strOils": "oil",
    "strConscript": "conscript", "strConscripts": "conscripts",
    "strOfficer": "officer", "strOfficers": "officers",
    "strWSU": "war supply", "strWSUs": "war supplies",
    "strSupplyAsset": "supply", "strSuppliesAsset": "supplies",
    "strAmmoAsset": "ammunition", "strAmmosAsset": "ammunition",
    "strPowerAsset": "power", "strPowersAsset": "power",
    "strMorale": "morale", "strVicPoint": "victory point", "strVicPoints": "victory points",
    "strPriceVar": "price change", "strInflation": "inflation",
    "strRailPool": "rail transport", "strRiverPool": "river transport",
    "strDiplomat": "diplomat", "strDiplomats": "diplomats",
    "strMailSend": "A report of the problem was prepared." + BR + "Please send it to the developers.",
    "strCriticalErrorPart1": "A critical error occurred and the program has to stop.",
    "strCriticalErrorPart2": "The details are written in the log file:",
    "strCriticalErrorPart3": "Please keep this file if you report the problem.",
    "strCriticalErrorFDBPart1": "A critical error occurred.",
    "strCriticalErrorFDBPart2": "The details are written in the log file:",
    "strCriticalErrorFDBPart3": "Yes stops the program now, No goes on, Cancel goes on quietly.",
    "strCriticalErrorFDBPart4": "Going on may leave the game in a wrong state.",
    "strStallingErrorPart1": "Many errors occurred in a short time.",
    "strStallingErrorPart2": "Do you want to stop the program?",
    "strAccessErrorPart1": "A log file could not be written.",
    "strAccessErrorPart2": "Please check that the program may write into its folders.",
    "strBtnYesCaption": "&Yes", "strBtnNoCaption": "&No", "strBtnOkCaption": "OK",
    "strBtnCancelCaption": "Cancel", "strBtnAbortCaption": "&Abort",
    "strBtnIgnoreCaption": "&Ignore", "strBtnAllCaption": "&All",
    "strBtnNoToAllCaption": "N&o to all", "strBtnYesToAllCaption": "Yes to a&ll",
    "strBtnHelpCaption": "&Help",
    "strDlgWarningCaption": "Warning", "strDlgErrorCaption": "Error",
    "strDlgInformationCaption": "Information", "strDlgConfirmationCaption": "Confirm",
    "strDlgMessageCaption": "Message",
    "strCombinedUnitWithLeader": P + " with " + P,
    "strHQUnitNameAppend": P + " headquarters",
    "strCapturedAppend": P + " (captured)",
    "strHistoricalOptionUsed": P + " chose the option " + P + ".",
    "strWeather0": "Fair", "strWeather1": "Mud", "strWeather2": "Snow",
    "strWeather3": "Frozen", "strWeather4": "Blizzard",
    "strAppTitle": "Qor", "strQOREngineVersion": "Engine version",
    "strRegularType": "Infantry", "strIrregularType": "Irregulars", "strMiliciaType": "Militia",
    "strCavalryType": "Cavalry", "strArtilleryType": "Artillery", "strSupplyType": "Supply",
    "strShipType": "Ships",
    "strNoNetwork": "No road", "strTrack": "Track", "strRoad": "Road", "strRailRoad": "Railroad",
    "strDRailRoad": "Double railroad", "strMajorRoad": "Major road",
    "strRailRoadDestroy": "Destroyed railroad", "strDRailRoadDestroy": "Destroyed double railroad",
    "strIsNavLdr": "Admiral", "strFamLeader": "General",
    "strCredits0": "Qor, a turn-based strategy engine",
}

FRENCH = {
    "strYes": "Oui", "strNo": "Non", "strDay": "jour", "strDays": "jours",
    "strRemain": "restants", "strUnknown": "Inconnu", "strWeather2": "Neige",
    "strTurn12_0": "Janvier", "strTurn12_1": "F\u00e9vrier", "strTurn12_11": "D\u00e9cembre",
    "strTurn4_0": "Printemps",
}

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]
SEASONS = ["Spring", "Summer", "Autumn", "Winter"]

TIPS = [
    "Keep your armies supplied: units out of supply lose strength every turn.",
    "Railroads move troops far in a single turn.",
    "Leaders of higher rank can command larger forces.",
    "Entrenched troops are much harder to dislodge.",
    "Harbours let fleets resupply and repair.",
    "Bad weather slows movement and wears troops down.",
    "Watch the morale of your nation: it decides how long you can fight.",
]

GAME_TERMS = [
    ("Infantry", "Infantry", "Infanterie"),
    ("Cavalry", "Cavalry", ""),
    ("Artillery", "Artillery", "Artillerie"),
    ("Fortress", "Fortress", ""),
    # The national summary's objectives, one term per line of the window.
    ("strNationalObjective1", "Establish a new colony before 1856 (gain 150 prestige)", ""),
    ("strNationalObjective2", "Possess a military academy before 1866 (gain 75 prestige)", ""),
    ("strNationalObjective3", "Win a crisis against a great power before 1873 (gain 250 prestige)", ""),
    ("strNationalObjective4", "Keep every national region until the end of the war", ""),
    ("strNationalObjective5", "Raise three new divisions", ""),
    ("strNationalObjective6", "Hold your capital with a fort", ""),
    ("strNationalObjective7", "Build a railway to the coast", ""),
    ("strNationalObjective8", "Keep the national morale above 50", ""),
    ("strNationalObjective9", "End the war with more victory points than your enemies", ""),
]


# Short forms in the keys' words, spelt out in the texts.
WORD_FORMS = {
    "spec": "special order",
    "specland": "special land order",
    "des": "destroy",
    "struc": "structure",
    "entranch": "entrench",
}


def words_of(key):
    """A readable text spelt out from a key's own words: strUnitCanBuild -> Unit can build."""
    name = re.sub(r"^(str|Str|Img)", "", key)
    name = name.replace("_", " ")
    parts = re.findall(r"[A-Z]+(?=[A-Z][a-z]|\d|\b|\s)|[A-Z]?[a-z]+|\d+|[A-Z]+", name)
    if not parts:
        return key
    words = [p if p.isupper() and len(p) > 1 else p.lower() for p in parts]
    text = " ".join(WORD_FORMS.get(w, w) for w in words)
    return text[0].upper() + text[1:]


def table_keys():
    source = open(SOURCE, encoding="cp1252").read()
    block = source[source.index("KeyTable[] = {"):]
    block = block[:block.index("};")]
    return re.findall(r'"([^"]+)"', block)


def row(key, english, french=""):
    cells = [key, english]
    if french:
        cells.append(french)
    for cell in cells:
        if ";" in cell or "\r" in cell or "\n" in cell:
            sys.exit("a cell may not hold ';' or a line break: %r" % cell)
    return ";".join(cells)


def main():
    keys = table_keys()
    if len(keys) != 1322:
        sys.exit("expected 1322 keys in %s, found %d" % (SOURCE, len(keys)))
    lines = ["// Localized strings of the sample module (generated by scripts/make_local_strings.py)",
             "// key;English;French"]
    for key in keys:
        lines.append(row(key, ENGLISH.get(key, words_of(key)), FRENCH.get(key, "")))
    lines.append("// Tips shown while a turn is hosted")
    for i, tip in enumerate(TIPS):
        lines.append(row("strTip_0_%d" % i, tip))
    lines.append("// Turn names")
    for i, season in enumerate(SEASONS):
        lines.append(row("strTurn4_%d" % i, season, FRENCH.get("strTurn4_%d" % i, "")))
    for i, month in enumerate(MONTHS):
        lines.append(row("strTurn12_%d" % i, month, FRENCH.get("strTurn12_%d" % i, "")))
    for i in range(24):
        lines.append(row("strTurn24_%d" % i, ("Early " if i % 2 == 0 else "Late ") + MONTHS[i // 2]))
    for i in range(48):
        lines.append(row("strTurn48_%d" % i, "%s, week %d" % (MONTHS[i // 4], i % 4 + 1)))
    lines.append("GAMESTRINGS")
    for name, english, french in GAME_TERMS:
        lines.append(row(name, english, french))
    os.makedirs(os.path.dirname(TARGET), exist_ok=True)
    with open(TARGET, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))
    print("wrote %s: %d keys" % (os.path.relpath(TARGET, ROOT), len(keys)))


if __name__ == "__main__":
    main()
