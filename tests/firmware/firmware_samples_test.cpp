/*
 * Ties the generated firmware images, the identities in sample_data and the loader together. The
 * generated files must equal the ones in the source tree byte for byte. For both editions,
 * generations 0, 1 and 2 must then load with the identities S3, S5 and S8, once from the staged
 * files and once from the built-in images that replace missing files.
 */
#include "config/firmware_image.h"
#include "support/test_paths.h"

#include "editions/edition.h"
#include "firmware_image_writer.h"
#include "sample_identities.h"
#include "base/clock.h"
#include "startup/startup_paths.h"
#include "support/recording_prompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray identityOf(const sample_data::SampleIdentity& s)
{
    const auto b = sample_data::identityBytes(s);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

TEST(FirmwareSamples, GeneratedFilesMatchTheSourceTree)
{
    for (const auto& file : firmware_images::generatedFiles()) {
        QFile f(sourcePath("/") + file.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file.path);
        // The comparison is made on raw bytes, since the file is opened without text mode; a
        // difference in line ends alone makes it fail.
        EXPECT_EQ(f.readAll(), file.content)
            << qPrintable(file.path) << " is stale: run torvin_firmware_images <source-dir>";
    }
}

struct StagedCase {
    const char* program;
    Edition (*edition)();
};

void PrintTo(const StagedCase& c, std::ostream* os) { *os << c.program; }

class StagedFirmware : public ::testing::TestWithParam<StagedCase> {};

// A connection to the simulated ECU (S5, HW5) must find its firmware up to
// date, and the start's 48P load must find an image too.
TEST_P(StagedFirmware, ImagesCarryTheSampleIdentities)
{
    const Edition edition = GetParam().edition();
    const StartupPaths paths =
        BuildStartupPaths(edition, stagePath("/") + GetParam().program + "/bin");
    // One FirmwareData serves all three loads, so each load must replace what the one before it
    // left.
    FirmwareData firmware;
    FakeClock clock;
    RecordingPrompts prompts;
    EXPECT_EQ(LoadFirmwareImage(0, firmware, paths, edition, clock, prompts), identityOf(sample_data::S3));
    EXPECT_EQ(LoadFirmwareImage(1, firmware, paths, edition, clock, prompts), identityOf(sample_data::S5));
    EXPECT_EQ(LoadFirmwareImage(2, firmware, paths, edition, clock, prompts), identityOf(sample_data::S8));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// With no image files, the built-in images give the same identities.
TEST_P(StagedFirmware, BuiltInImagesCarryTheSampleIdentities)
{
    const Edition edition = GetParam().edition();
    QTemporaryDir dir;
    const StartupPaths paths = BuildStartupPaths(edition, dir.path() + QStringLiteral("/bin"));
    const StartupPaths staged =
        BuildStartupPaths(edition, stagePath("/") + GetParam().program + "/bin");
    // Nothing is written to the temporary directory, so the image paths lead nowhere. The region
    // paths are taken from the stage because the loader has no regions of its own to fall back on.
    StartupPaths mixed = paths;
    mixed.FlashRegionPath = staged.FlashRegionPath;
    mixed.FlashRegionHw5Path = staged.FlashRegionHw5Path;
    FirmwareData firmware;
    FakeClock clock;
    RecordingPrompts prompts;
    EXPECT_EQ(LoadFirmwareImage(0, firmware, mixed, edition, clock, prompts), identityOf(sample_data::S3));
    EXPECT_EQ(LoadFirmwareImage(1, firmware, mixed, edition, clock, prompts), identityOf(sample_data::S5));
    EXPECT_EQ(LoadFirmwareImage(2, firmware, mixed, edition, clock, prompts), identityOf(sample_data::S8));
}

// The program name is both a directory in the stage and the suffix of the test name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editions, StagedFirmware,
                         ::testing::Values(StagedCase {"TorvinOBD", makeFirstEdition},
                                           StagedCase {"TorvinQMX", makeSecondEdition}),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
