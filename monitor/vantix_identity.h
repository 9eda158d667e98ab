#pragma once
// The program's name and version, formatted into its captions.

#ifndef HOMEPAGE_URL
#define HOMEPAGE_URL "https://www.kova-gpu.example/vantix"
#endif

const char kVantixName[] = "Vantix";
const int kVantixVersionMajor = 0;
const int kVantixVersionMinor = 7;
const int kVantixVersionPatch = 2;
