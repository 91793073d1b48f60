// The memory viewer: the MemoryImage page by page, up to 130 words a page.
#pragma once

#include <span>
#include <string>

#include "datafile/memory_image.h"
#include "programmer/chip_in_socket.h"

constexpr int kWordsPerRow = 10;
constexpr int kRowsPerPage = 13;
constexpr int kWordsPerPage = kWordsPerRow * kRowsPerPage;

// The rows of one page: full rows of 10 words and the words of a trailing
// partial row (0 when there is none).
struct PageRows {
  int fullRows;
  int partialWords;
};

// Pages needed for wordCount words (1 to 512).
int pageCount(int wordCount);
// The rows of page 1..pageCount(wordCount): 13 full rows on every page but
// the last, which holds the remaining words.
PageRows pageRows(int wordCount, int page);

// Reads the chip from the adapter readChipFirst or, with none, loads the data
// file fileName (its complete name on disk) into image, then shows as many words as the chip holds
// until Esc. The caller saves and
// clears the screen around it.
void showImage(MemoryImage& image, const ScreenChip& chip, Microwire* readChipFirst, const std::string& fileName = {});

// A screen rectangle, both corners included.
struct ScreenArea {
  int x1, y1, x2, y2;
};

// The caller's side of the viewer: saves the areas it wants back, clears
// everything between the title bar and the status line to the background,
// runs showImage, clears again and puts the areas back.
void showImageOverScreen(std::span<const ScreenArea> keptAreas, MemoryImage& image, const ScreenChip& chip,
                         Microwire* readChipFirst, const std::string& fileName = {});
