// The best run of each race, kept as the drive that made it: a recording
// anyone can play again to see the time is true. Kept per course, by the
// checksum of the course file's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "car/race.h"
#include "car/recording.h"
#include "car/scene.h"

class TGenericMediaManager;

// $XDG_DATA_HOME/car/records/, or ~/.local/share/car/records/ when that is
// not set; empty when neither can be found. Ends in "/".
std::string UserRecordsFolder();

// The file of the best run on the course whose bytes have the checksum Sum.
std::string RecordFileOf(const std::string& Folder, uint64_t Sum);

// Plays the kept drive File on Scene (media from Media) and takes its run;
// a file that is missing gives none, one that does not replay to its
// recorded end, or does not finish the race, is passed over with a
// warning on Err.
TBestRun LoadBestRun(const std::string& File, const TScene& Scene, uint64_t SceneSum,
                     TGenericMediaManager& Media, std::FILE* Err);

// Writes Text to File so that a crash never leaves half of it: into a file
// beside it, flushed to the disk, then renamed over it. Makes the folder
// when it is missing. Throws TError saying why it could not.
void KeepFile(const std::string& File, const std::string& Text);
