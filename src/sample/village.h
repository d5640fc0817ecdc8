// A small sample village, written with our own engine: the databases a
// Nuvadri folder holds, filled with a handful of regions and a few hundred
// invented residents, a dozen of whom arrived this month and await review.
//
// The content is fixed (a seeded generator) except for the dates of the
// newcomers, which follow the day given, so the same call gives the same
// village for the same day.

#ifndef NUVADRI_SAMPLE_VILLAGE_H_
#define NUVADRI_SAMPLE_VILLAGE_H_

#include <string>
#include <vector>

#include "desk/desk.h"
#include "jet/status.h"

namespace sample {

// The village's own location, as Setingan holds it.
inline constexpr char kOwnVillage[] = "SUKAMAJU";
inline constexpr char kOwnDistrict[] = "SIDOMULYO";
inline constexpr char kOwnRegency[] = "KABUPATEN KARANGSARI";
inline constexpr char kOwnProvince[] = "JAWA TENGAH";

// How many residents Pendatang holds, and how many of them arrived in the
// month of the day given and still lack a move classification.
inline constexpr int kResidents = 300;
inline constexpr int kPending = 12;

// A place down to the village, in the names the region lists use.
struct Place {
  std::string province;
  std::string regency;
  std::string district;
  std::string village;
};

// Places of the installed (older) region lists, one for each way a move can
// be classified from the own village: the own village, another village of
// its district, another district of its regency, another regency of its
// province, another province.
std::vector<Place> InstalledPlaces();

// The same, from the newer lists of the reference source: places that only
// appear once the settings have been refreshed.
std::vector<Place> NewerPlaces();

// Writes Penduduk.mdb, Pendpid.mdb, setting.mdb, settatik.mdb, Kanterul.dll
// and Sarokim.dll into folder (which must exist). Newcomers of today's month
// are pending review. Fails with kCannotOpen when one of the files exists
// already; files written before a failure are left.
jet::Status MakeVillage(const std::string& folder, const desk::Date& today);

// Writes only the reference source (Sarokim.dll) at path, which must not
// exist. It does not depend on the day.
jet::Status MakeReferenceSource(const std::string& path);

// Writes the hidden backup of the mover database (an empty Pendpid.mdb)
// where the review program looks for it below drive_c_root, making the
// folders on the way. Fails with kCannotOpen when it exists already.
jet::Status MakeHiddenBackup(const std::string& drive_c_root);

}  // namespace sample

#endif  // NUVADRI_SAMPLE_VILLAGE_H_
