/*
 * Checks that every accessor in the list returns a real picture and the same cached one on the
 * next call, and that a PictureResource retries after a failed load but reads a file it has found
 * just once. Pixmaps are compared by cacheKey, which copies of one QPixmap share and separately
 * loaded ones do not.
 */
#include "app/Pictures.h"
#include "app/PictureResource.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Pictures, EveryAccessorFindsItsPictureAndReturnsTheSameOneAgain)
{
    using Accessor = QPixmap (*)();
    const Accessor accessors[] = {
        find_next_set,
        find_previous_set,
        binoculars_set,
        light_bulb_set,
        down_set,
        up_set,
        add_search_set,
        delete_search_set,
        run_search_set,
        access_blocking_set,
        access_control_set,
        arrow_left_set,
        capture_all_set,
        capture_grp_set,
        converter_set,
        edit_set,
        field_var_set,
        field_text_set,
        script_set,
        line_anchor_set,
        table_set,
        color_op_set,
        field_boolean_set,
        entity_relationship_model_set,
        insert_table_set,
        maths_set,
        flash_off_set,
        terminal_set,
        QelSkelvaneIconMacOS_170x170,
    };
    for (Accessor accessor : accessors) {
        const QPixmap picture = accessor();
        // A null pixmap has cacheKey 0, so two failed lookups would compare equal below; that case
        // must be ruled out first.
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(accessor().cacheKey(), picture.cacheKey());
    }
    EXPECT_GE(QelSkelvaneIconMacOS_170x170().width(), 230) << "the About box draws its 230-unit square";
}

TEST(Pictures, MissingPictureIsLookedForAgainUntilItExists)
{
    QTemporaryDir dir;
    PictureResource resource(QStringLiteral("later"), dir.path());
    EXPECT_TRUE(resource.get().isNull());
    EXPECT_TRUE(resource.get().isNull());
    // A failed get counts as a load, so a miss is not remembered.
    EXPECT_EQ(resource.loadCount(), 2);
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("later.png"))));
    const QPixmap loaded = resource.get();
    EXPECT_FALSE(loaded.isNull());
    EXPECT_EQ(resource.get().cacheKey(), loaded.cacheKey());
    // Two misses and one successful read make 3; the second get after the file appeared adds none.
    EXPECT_EQ(resource.loadCount(), 3) << "a loaded picture is not read again";
}
