// Where the engine finds its book: the working folder first, as interfaces set it up (XBoard's
// -fd), then the data folder of an installed engine, compiled in from the build's prefix.
#include <filesystem>
#include <system_error>

#include "control/game.h"
#include "data_dir.h"  // TOVREL_DATA_DIR, generated from the build's prefix

const char InstalledBook[] = TOVREL_DATA_DIR "/Tovrel.book";

const char* BookToLoad() {
  std::error_code error;
  return std::filesystem::exists("Tovrel.book", error) ? "Tovrel.book" : InstalledBook;
}
