/*
 * Generates one accessor function per picture from a single macro. Each function holds its own
 * PictureResource, so the caches are separate and a picture that is never asked for is never
 * loaded.
 */
#include "app/Pictures.h"

#include "app/PictureResource.h"

// #name turns the function's name into the file name: find_next_set() loads
// ":/pictures/find_next_set.png", so renaming an accessor also changes the file it looks for. The
// static is built at the first call and kept, which is what lets its cache serve later calls.
#define SKELVANE_PICTURE(name)                                                                               \
    QPixmap name()                                                                                           \
    {                                                                                                        \
        static PictureResource resource(QStringLiteral(#name));                                              \
        return resource.get();                                                                               \
    }

SKELVANE_PICTURE(find_next_set)
SKELVANE_PICTURE(find_previous_set)
SKELVANE_PICTURE(binoculars_set)
SKELVANE_PICTURE(light_bulb_set)
SKELVANE_PICTURE(down_set)
SKELVANE_PICTURE(up_set)
SKELVANE_PICTURE(add_search_set)
SKELVANE_PICTURE(delete_search_set)
SKELVANE_PICTURE(run_search_set)
SKELVANE_PICTURE(access_blocking_set)
SKELVANE_PICTURE(access_control_set)
SKELVANE_PICTURE(arrow_left_set)
SKELVANE_PICTURE(capture_all_set)
SKELVANE_PICTURE(capture_grp_set)
SKELVANE_PICTURE(converter_set)
SKELVANE_PICTURE(edit_set)
SKELVANE_PICTURE(field_var_set)
SKELVANE_PICTURE(field_text_set)
SKELVANE_PICTURE(script_set)
SKELVANE_PICTURE(line_anchor_set)
SKELVANE_PICTURE(table_set)
SKELVANE_PICTURE(color_op_set)
SKELVANE_PICTURE(field_boolean_set)
SKELVANE_PICTURE(entity_relationship_model_set)
SKELVANE_PICTURE(insert_table_set)
SKELVANE_PICTURE(maths_set)
SKELVANE_PICTURE(flash_off_set)
SKELVANE_PICTURE(terminal_set)
SKELVANE_PICTURE(QelSkelvaneIconMacOS_170x170)
