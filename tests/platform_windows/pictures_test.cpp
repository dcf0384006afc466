/*
 * Tests platform::LoadPicture: a small one-colour picture is saved in a given format and loaded
 * back, with the extension alone choosing the decoder. An unknown extension must raise
 * EInvalidGraphic naming that extension, and a missing file must raise EFOpenError with the path.
 * Damaged data, empty data, or data of another format than the extension names must also raise
 * EInvalidGraphic.
 */
#include "errors.h"
#include "pictures.h"
#include "testfiles.h"

#include <QImage>
#include <gtest/gtest.h>

using testing_support::TempDir;

namespace {

// One colour over 7×5 pixels, so that the size and any single pixel read back show whether the
// saved data was decoded.
QImage SamplePicture()
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    return image;
}

// name is the file name whose extension LoadPicture goes by; writeFormat is what QImage::save is
// told to write, so a case can pair any extension with any format.
struct PictureCase {
    const char* name;
    const char* writeFormat;
};

class LoadPictureFormats : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LoadPictureFormats, LoadsByExtension)
{
    TempDir dir;
    const QString path = dir.file(QString::fromLatin1(GetParam().name));
    // The save must succeed first; otherwise a load failure would say nothing about LoadPicture.
    ASSERT_TRUE(SamplePicture().save(path, GetParam().writeFormat));
    const QPixmap picture = platform::LoadPicture(path);
    EXPECT_EQ(picture.size(), QSize(7, 5));
    // The centre pixel (3, 2) is checked with a tolerance of 8 because JPG is lossy: the stored
    // 10/200 may come back slightly off.
    const QColor centre = picture.toImage().pixelColor(3, 2);
    EXPECT_NEAR(centre.green(), 200, 8);
    EXPECT_NEAR(centre.red(), 10, 8);
}

// ".jpg" and ".jpeg" both take JPG data, and "SCHEME.PNG" shows that an upper-case extension is
// matched too.
INSTANTIATE_TEST_SUITE_P(Pictures, LoadPictureFormats,
                         ::testing::Values(PictureCase{"scheme.bmp", "BMP"}, PictureCase{"scheme.png", "PNG"},
                                           PictureCase{"scheme.jpg", "JPG"}, PictureCase{"scheme.jpeg", "JPG"},
                                           PictureCase{"SCHEME.PNG", "PNG"}));

TEST(LoadPicture, UnknownExtensionNamesIt)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("scheme.xyz"));
    // The data is a valid PNG, so the error can only come from the ".xyz" extension.
    ASSERT_TRUE(SamplePicture().save(path, "PNG"));
    try {
        platform::LoadPicture(path);
        // Reached only if LoadPicture returned; an exception of another type escapes the catch and
        // fails the test as well.
        FAIL() << "no error";
    } catch (const platform::EInvalidGraphic& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(".xyz"))) << e.what();
    }
}

TEST(LoadPicture, MissingFileCannotBeOpened)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("absent.png"));
    try {
        platform::LoadPicture(path);
        FAIL() << "no error";
    } catch (const platform::EFOpenError& e) {
        // The message must carry the path exactly as it was passed.
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file ") + path);
    }
}

// Damaged data, and a picture whose extension names another format: the
// extension decides, as it does for the lab's scheme pictures.
TEST(LoadPicture, DataThatDoesNotFitTheExtensionIsInvalid)
{
    TempDir dir;
    // The 8-byte PNG signature followed by 8 bytes of text, 16 bytes in all, so the file starts as
    // a PNG but cannot be decoded.
    dir.writeBytes(QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n garbage", 16));
    ASSERT_TRUE(SamplePicture().save(dir.file(QStringLiteral("really-png.bmp")), "PNG"));
    // A zero-byte file with a picture's extension.
    dir.writeBytes(QStringLiteral("empty.jpg"), QByteArray());
    for (const char* name : {"broken.png", "really-png.bmp", "empty.jpg"})
        EXPECT_THROW(platform::LoadPicture(dir.file(QString::fromLatin1(name))), platform::EInvalidGraphic) << name;
}

}  // namespace
