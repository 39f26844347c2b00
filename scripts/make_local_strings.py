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

# The messages of the message log: one template per subtype, its placeholders filled in the
# order the program gives its values.
EVENTS = {
    "strStrucStarted": "In " + P + " work began on " + P + ".",
    "strStrucFinished": P + " was completed in " + P + " on day " + P + ".",
    "strUnitCaptured": P + " was captured by " + P + " in " + P + ".",
    "strFleetCaptured": P + " captured one of our fleets in " + P + ".",
    "strGroupArrived": P + " arrived in " + P + " on day " + P + ".",
    "strContReduced": "Our control of " + P + " fell by " + P + " on day " + P + ".",
    "strContIncreased": "Our control of " + P + " rose by " + P + " on day " + P + ".",
    "strStrucGained": P + " in " + P + " was taken from " + P + ".",
    "strStrucExchanged": P + " passed to " + P + " in " + P + ".",
    "strStrucNoNeed": P + " was handed over to " + P + " in " + P + ".",
    "strStrucLost": P + " took " + P + " in " + P + ".",
    "strJoiningFight": P + " joined the fight against " + P + " in " + P + " on day " + P + ".",
    "strJoiningAlly": P + " joined " + P + " against " + P + " in " + P + " on day " + P + ".",
    "strStartingFight": P + " engaged " + P + " in " + P + " on day " + P + ".",
    "strFightingSince": P + " has been fighting since day " + P + " in " + P + ".",
    "strGroupDestInFight": "Against " + P + ", " + P + " was destroyed in " + P + " on day " + P + ".",
    "strGroupLostInFight": "Against " + P + ", " + P + " was lost in " + P + " on day " + P + ".",
    "strBattleWon": "Victory against " + P + " at " + P + " on day " + P + ": national morale rises by " + P + " points.",
    "strBattleWonSingular": "Victory against " + P + " at " + P + " on day " + P + ": national morale rises by " + P + " point.",
    "strBattleLost": "Defeat against " + P + " at " + P + " on day " + P + ": national morale falls by " + P + " points.",
    "strBattleLostSingular": "Defeat against " + P + " at " + P + " on day " + P + ": national morale falls by " + P + " point.",
    "strBattleDraw": "The battle against " + P + " at " + P + " on day " + P + " was indecisive.",
    "strPopLiberated": "The people of " + P + " were liberated.",
    "strRenfLevies": "New levies have arrived",
    "strRenfLocation": "Reinforcements have arrived in " + P + ".",
    "strUnit": "unit", "strUnits": "units",
    "strOwnRetreatDone": "Our troops retreated from " + P + " on day " + P + " (" + P + ", " + P + ").",
    "strOwnRetreatFail": "Our troops failed to retreat from " + P + " on day " + P + " (" + P + ").",
    "strOppRetreatDone": P + " retreated from " + P + " on day " + P + " (" + P + ", " + P + ").",
    "strOppRetreatFail": P + " failed to retreat from " + P + " on day " + P + " (" + P + ").",
    "strPartialSupply": P + " is only partly supplied in " + P + ".",
    "strOutOfSupply": P + " is out of supply in " + P + ".",
    "strDeadNoSupply": P + " was lost to lack of supply in " + P + ".",
    "strRplReceived": P + " received replacements for " + P + ".",
    "strGroupsMerged": P + " joined " + P + " in " + P + " on day " + P + ".",
    "strOrderCleared": "The orders of " + P + " in " + P + " were cleared.",
    "strOrderDelayed": "The orders of " + P + " are delayed by " + P + " days in " + P + ".",
    "strSiegeSurrenderOwn": P + " in " + P + " surrendered after the siege (" + P + "/" + P + "/" + P + ").",
    "strSiegeSurrenderOpp": "The enemy garrison of " + P + " in " + P + " surrendered to us (" + P + "/" + P + "/" + P + ").",
    "strSiegeBreachOwn": P + " breached the walls of " + P + " (" + P + " breach points).",
    "strSiegeBreachOpp": "The enemy breached the walls of " + P + " (" + P + " breach points).",
    "strSiegeHitsOwn": P + " suffered " + P + " hits in the siege of " + P + ".",
    "strSiegeHitsOpp": "The besieged suffered " + P + " hits in " + P + ".",
    "strSiegeNothingOwn": P + " made no progress against " + P + ".",
    "strSiegeNothingOpp": "The enemy made no progress against " + P + ".",
    "strSiegeRepairOwn": "The walls of " + P + " were repaired by " + P + " points.",
    "strSiegeRepairOpp": "The enemy repaired the walls of " + P + " by " + P + " points.",
    "strLeaderLostBatl1": P + " was killed in battle in " + P + ".",
    "strLeaderLostBatl2": P + " fell at the head of his troops in " + P + ".",
    "strLeaderLostBatl3": P + " was mortally wounded in " + P + ".",
    "strLeaderLostBatl4": P + " was taken prisoner in " + P + ".",
    "strLeaderLostBatl5": P + " was struck down by a stray shot in " + P + ".",
    "strLeaderLostBatl6": P + " is missing after the fighting in " + P + ".",
    "strOffClearedLeader": P + " relieved the staff of " + P + " in " + P + ".",
    "strOffClearedNoLeader": "The staff of " + P + " in " + P + " was relieved.",
    "strGroupUnFixed": P + " in " + P + " is free to move again.",
    "strGroupBlockByFront": P + " could not cross the front line in " + P + ".",
    "strUnitDismissed": P + " was dismissed in " + P + ".",
    "strFleetDestroyed": "The fleet " + P + " was destroyed in " + P + ".",
    "strFleetDisplaced": "The fleet " + P + " had to leave " + P + ".",
    "strArmyDisplaced": P + " had to leave " + P + ".",
    "strUnitDrown": P + " drowned while crossing in " + P + ".",
    "strLeaderRecover": P + " has recovered and returns to duty in " + P + ".",
    "strOwnRetBeforeDone": "Our troops in " + P + " withdrew before the battle on day " + P + ".",
    "strOwnRetBeforeFail": "Our troops in " + P + " failed to withdraw before the battle on day " + P + ".",
    "strOppRetBeforeDone": P + " withdrew from " + P + " before the battle on day " + P + ".",
    "strOppRetBeforeFail": P + " failed to withdraw from " + P + " before the battle on day " + P + ".",
    "strLoyaltyGain": "The loyalty of " + P + " rose by " + P + " %.",
    "strLoyaltyLoss": "The loyalty of " + P + " fell by " + P + " %.",
    "strSpecForcedSuccess": P + " completed its forced march.",
    "strSpecForcedSuccessDmg": P + " completed its forced march at a cost.",
    "strSpecForcedFail": P + " failed to complete its forced march.",
    "strSpecAmbushSuccess": P + " sprang its ambush on the enemy.",
    "strSpecAmbushFail": P + " waited in ambush in vain.",
    "strWeatherDamages": P + " suffered " + P + " hits from the weather.",
    "strGenericDestroy": P + " destroyed " + P + " in " + P + ".",
    "strBombarding": P + " bombarded " + P + " (hits " + P + " and " + P + ").",
    "strBombarded": P + " was bombarded by " + P + " (hits " + P + " and " + P + ").",
    "strSeaExchange": P + " exchanged fire with " + P + " (hits " + P + " and " + P + ").",
    "strUnitUpgraded": P + " received new equipment.",
    "strLeaderPromoted": P + " was promoted to " + P + ".",
    "strOwnRouting": "Our troops routed in " + P + " on day " + P + " (" + P + ").",
    "strOppRouting": "The enemy routed in " + P + " on day " + P + " (" + P + ").",
    "strEvadeLandOwn": P + " evaded the enemy in " + P + " (" + P + " %).",
    "strEvadeLandOpp": "The enemy " + P + " evaded us in " + P + " (" + P + " %).",
    "strEvadeNavOwn": "The fleet " + P + " evaded the enemy in " + P + " (" + P + " %).",
    "strEvadeNavOpp": "The enemy fleet " + P + " evaded us in " + P + " (" + P + " %).",
    "strPOLCostDismissedArmy": "Dismissing " + P + " cost " + P + " morale and " + P + " victory points in " + P + ".",
    "strPOLCostLowerSeniority": "Placing " + P + " above " + P + " cost " + P + " morale and " + P + " victory points in " + P + ".",
    "strPOLCostLowerSenNewCmd": "Giving " + P + " the command over " + P + " cost " + P + " morale and " + P + " victory points in " + P + ".",
    "strPOLCostLowerSenNewRank": "Promoting " + P + " to " + P + " ahead of " + P + " cost " + P + " morale and " + P + " victory points in " + P + ".",
    "strLeaderSeniorityLost": P + " lost " + P + " seniority.",
    "strLeaderSeniorityGain": P + " gained " + P + " seniority.",
    "strLeaderSeniorityGainProm": P + " gained seniority with the promotion.",
    "strMoraleGainObjMin": "Taking " + P + " in " + P + " raised our national morale a little.",
    "strMoraleGainObjMed": "Taking " + P + " in " + P + " raised our national morale.",
    "strMoraleGainObjHigh": "Taking " + P + " in " + P + " raised our national morale greatly.",
    "strMoraleLossObjMin": "The loss of " + P + " in " + P + " lowered our national morale a little.",
    "strMoraleLossObjMed": "The loss of " + P + " in " + P + " lowered our national morale.",
    "strMoraleLossObjHigh": "The loss of " + P + " in " + P + " lowered our national morale greatly.",
    "strSupplyCaptured": "At " + P + " we captured " + P + " supply and " + P + " ammunition.",
    "strSupplyBurned": "At " + P + " we burned " + P + " supply and " + P + " ammunition.",
    "strCaptureEquipments": "We captured equipment worth " + P + ".",
    "strCapturePrisoners": "We took " + P + " prisoners.",
    "strCapturePrisonersSurrender": P + " prisoners surrendered to us.",
    "strOwnRevolters": P + " rose in revolt in " + P + ".",
    "strOppRevolters": "Rebels rose against the enemy in " + P + ".",
    "strEcoImpSupply": P + " delivered " + P + " supply.",
    "strEcoImpAmmo": P + " delivered " + P + " ammunition.",
    "strEcoImpWSU": P + " delivered " + P + " war supply.",
    "strEcoImpSupplyAmmo": P + " delivered " + P + " supply and " + P + " ammunition.",
    "strEcoImpSupplyWSU": P + " delivered " + P + " supply and " + P + " war supply.",
    "strEcoImpAmmoWSU": P + " delivered " + P + " ammunition and " + P + " war supply.",
    "strEcoImpAll": P + " delivered " + P + " supply, " + P + " ammunition and " + P + " war supply.",
    "strUnitTrained": P + " finished its training at " + P + ".",
    "strUnitBuilt": P + " was raised at " + P + ".",
    "strDefenceRunning": P + " is defending " + P + ".",
    "strOMWRunnersIncome": "Blockade runners at " + P + " brought in " + P + " money and " + P + " goods.",
    "strOMWMerchantIncome": "Our merchants at " + P + " earned " + P + " money and " + P + " goods.",
    "strOMWMerchantIncRaiders": "Our merchants at " + P + " earned " + P + " money and " + P + " goods, and raiders took " + P + ".",
    "strOMWMerIncRaidersFeedback": "Our raiders cost enemy trade " + P + " money and " + P + " goods near " + P + ".",
    "strCombiUnfinished": "The combination of " + P + " could not be completed.",
    "strEngagementPtsLoss": "We lost " + P + " engagement points.",
    "strEngagementPtsGain": "We gained " + P + " engagement points.",
    "strEPtsGainCorsairs": "Our corsairs earned " + P + " engagement points near " + P + " (" + P + ").",
    "strEPtsLossCorsairs": "Enemy corsairs cost us " + P + " engagement points near " + P + " (" + P + ").",
    "strEPtsGainRunner": "Blockade runners at " + P + " earned " + P + " engagement points.",
    "strEPtsGainMerchant": "Our merchants at " + P + " earned " + P + " engagement points.",
    "strShipsScuttled": "The ships of " + P + " were scuttled in " + P + ".",
    "strGunsSpiked": "The guns of " + P + " were spiked in " + P + ".",
    "strMilitiaDismissed": "The militia " + P + " went home from " + P + ".",
    "strUnitDisbanded": P + " was disbanded in " + P + ".",
    "strGeneralDismissed": P + " was relieved of command in " + P + ".",
    "strSurrender": P + " surrendered in " + P + ".",
    "strAcceptSurrender": "We accepted the surrender of " + P + " in " + P + ".",
    # Said of a region (with two further numbers) and of a research: one placeholder reads
    # well for both.
    "strTechKnown": P + ": a new technology is known.",
    "strTechMastered": P + " is now fully mastered.",
    "strLinkInterdicted": "The route of " + P + " is interdicted in " + P + ".",
    "strNoCPForProdSite": P + " in " + P + " has no collection point nearby and stops.",
    "strNoUpkeepProdSite": P + " in " + P + " cannot pay its upkeep and stops.",
    "strIsolatedProdSite": P + " in " + P + " is cut off from our trade areas and stops.",
    "strOnStrikeProdSite": "The workers of " + P + " in " + P + " are on strike.",
    "strLandOutOfSupplyLoss": P + " perished for lack of supply in " + P + ".",
    "strNavalOutOfSupplyLoss": "The ship " + P + " was lost for lack of supply in " + P + ".",
    "strLightOutOfSupplyLoss": P + " light elements perished for lack of supply in " + P + ".",
    "strLandBombardLoss": P + " was destroyed by bombardment in " + P + ".",
    "strNavalBombardLoss": "The ship " + P + " was sunk by bombardment in " + P + ".",
    "strLightBombardLoss": P + " light elements were destroyed by bombardment in " + P + ".",
    "strLandWeatherLoss": P + " was lost to the weather in " + P + ".",
    "strNavalWeatherLoss": "The ship " + P + " was lost in a storm in " + P + ".",
    "strLightWeatherLoss": P + " light elements were lost to the weather in " + P + ".",
    "strLandRetreatLoss": P + " was lost during the retreat in " + P + ".",
    "strNavalRetreatLoss": "The ship " + P + " was lost during the retreat in " + P + ".",
    "strLightRetreatLoss": P + " light elements were lost during the retreat in " + P + ".",
    "strLandForcedMarchLoss": "The forced march cost " + P + " light elements and some of our troops in " + P + ".",
    "strLightForcedMarch": P + " light elements fell out on the forced march in " + P + ".",
    "strLandSiegeLoss": P + " was lost to the siege in " + P + ".",
    "strNavalSiegeLoss": "The ship " + P + " was lost to the siege in " + P + ".",
    "strLightSiegeLoss": P + " light elements of " + P + " were lost to the siege in " + P + ".",
    "strResourcesSold": "We sold " + P + " " + P + " to " + P + " for " + P + ".",
    "strResourcesBought": "We bought " + P + " " + P + " from " + P + " for " + P + ".",
    "strCrisisStartInitiator": "We started a crisis with " + P + ".",
    "strCrisisStartReceiver": P + " started a crisis with us.",
    "strCrisisStartInitiatorWithMediator": "We started a crisis with " + P + ", mediated by " + P + ".",
    "strCrisisStartReceiverWithMediator": P + " started a crisis with us, mediated by " + P + ".",
    "strCrisisStartMediator": "A crisis started by " + P + " is mediated by " + P + ".",
    "strCrisisResultInitiator": "The crisis we started with " + P + " is over.",
    "strCrisisResultReceiver": "The crisis " + P + " started with us is over.",
    "strCrisisResultMediator": "The crisis of " + P + " mediated by " + P + " is over.",
    "strAbortPosNavAmmo": P + " broke off its position in " + P + ": out of ammunition.",
    "strAbortPosNavCoh": P + " broke off its position in " + P + ": its crews are exhausted.",
    "strAbortPosLndCoh": P + " broke off its position in " + P + ": its troops are exhausted.",
    "strCityGrowth": "In " + P + " the town of " + P + " grew to level " + P + ".",
    "strCityShrink": "In " + P + " the town of " + P + " shrank to level " + P + ".",
    "strCityCreated": "In " + P + " the town of " + P + " was founded at level " + P + ".",
    "strStockpilePlundered": "The stockpiles of " + P + " were plundered (" + P + ").",
    "strSocialUprising": "The people of " + P + " rose up (" + P + ").",
    "strNationalMarketResult": "National market: " + P + " sold, " + P + " bought, " + P + ".",
    "strColonialMarketResult": "Colonial market: " + P + " sold, " + P + " bought, " + P + " left.",
    "strExportMarketResult": "Export market: " + P + " sold, " + P + " bought, " + P + " left.",
    "strDiploReqReceive": P + " sends us a diplomatic proposal.",
    "strDiploTradeReqReceive": P + " proposes a trade treaty.",
    "strDiploReqSend": "Our proposal was sent to " + P + ".",
    "strDiploReqSuccessSender": P + " accepted our proposal.",
    "strDiploReqSuccessRecipient": "We accepted the proposal of " + P + ".",
    "strDiploReqFailureSender": P + " refused our proposal.",
    "strDiploReqFailureRecipient": "We refused the proposal of " + P + ".",
    "strEventUnknown": "A message of an unknown kind (" + P + ").",
}
ENGLISH.update(EVENTS)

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
