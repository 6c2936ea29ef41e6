/*
 * Names the program, its version and installer title, and the relative folder prefixes that
 * subsystems build paths from. Every prefix ends in a slash except cert_path.
 */
#pragma once

// Names shared by every subsystem. Each translation unit gets its own copy, as constants.

static const char* const app_name = "Nimbrel";
static const char* const version_string = "Nimbrel 10.41r3";
static const char* const version_string_short = "Nimbrel 10.41";
static const char* const installer_title = "Nimbrel Demo Installer 3.34r1";

static const char* const custom_data_path = "Custom Data/";
static const char* const acf_path = "Aircraft/";
static const char* const wpn_path = "Weapons/";
static const char* const out_path = "Output/";
// The preference, cache and region folders repeat out_path's prefix, so a change to it must be
// made in all four.
static const char* const prefs_path = "Output/preferences/";
static const char* const cache_path = "Output/caches/";
static const char* const reg_path = "Output/regions/";
static const char* const rsrc_path = "Resources/";
static const char* const bmp_path = "Resources/bitmaps/";
static const char* const sound_path = "Resources/sounds/";
static const char* const data_path = "Resources/default data/";
static const char* const cert_path = "RESOURCE:";
