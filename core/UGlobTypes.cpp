/*
 * Gives each amount of the asset vector its text name; the order must match TAssetIndex, so index
 * 7 (astOil) yields "Oil".
 */
#include "core/UGlobTypes.h"

const char* const AssetFieldNames[AssetCount] = {
    "Money",     "Capital",  "Steel",  "Coal",          "Goods",        "Mineral",  "Rare",
    "Oil",       "Inflation", "Diplomat", "Morale",     "VP",           "Conscript", "Officer",
    "WSU",       "Supply",   "Ammo",   "Power",         "RailPool",     "RiverPool", "Day",
    "EngagementPts", "ForeignEntry", "PHAsset1", "PHAsset2", "PHAsset3", "PHAsset4"};
