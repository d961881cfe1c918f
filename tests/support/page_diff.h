// Pages compared with stored pictures, and the picture that explains a difference: the expected
// page, the actual page and the pixels where they differ, side by side in one PNG that the
// failure message names, so that a reader can tell a fix from a regression at a glance.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace ulm::testing {

// The folder for the pictures of failures: $ULM_TEST_OUTPUT when set (created when missing),
// else GoogleTest's temporary folder.
std::string test_output_folder();

// A case name as one file name: '/' and anything but letters, digits, '-', '_' and '.' become
// '_' ("clock/run-4000/005" -> "clock_run-4000_005").
std::string flat_file_name(const std::string& case_name);

// Where two pages of one size differ.
struct PageDifference {
    std::size_t count = 0;  // differing pixels
    int first_x = -1, first_y = -1;
};
PageDifference page_difference(const std::vector<std::uint8_t>& expected,
                               const ScreenImage& actual);

// Writes expected | actual | difference as one indexed PNG with the actual page's palette (a
// page of at most 16 colours). In the difference panel a pixel where both agree is black when it
// is colour 0 on both and dark grey otherwise, so the picture stays recognisable; a differing one
// is bright magenta. Returns false with `error` set when the file cannot be written.
bool write_side_by_side(const std::vector<std::uint8_t>& expected, const ScreenImage& actual,
                        const std::string& path, std::string& error);

// Reads a stored page: an indexed PNG of exactly width x height pixels.
bool read_page_png(const std::string& path, int width, int height,
                   std::vector<std::uint8_t>& pixels, std::string& error);

// Compares `actual` pixel for pixel with the page stored at `expected_path`. On a difference
// (or when the stored page cannot be read) writes the explaining picture (or the actual page
// alone) into test_output_folder() under the case's name and fails naming that file.
::testing::AssertionResult page_matches_png(const ScreenImage& actual,
                                            const std::string& expected_path,
                                            const std::string& case_name);

}  // namespace ulm::testing
