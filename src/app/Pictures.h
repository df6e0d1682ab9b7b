#pragma once

#include <QPixmap>

// One accessor per picture of the application's resources, named after the picture. Each loads
// its picture on first use and returns the same picture afterwards; a missing picture gives a
// null QPixmap and is looked for again at the next call.
QPixmap find_next_set();
QPixmap find_previous_set();
QPixmap binoculars_set();
QPixmap light_bulb_set();
QPixmap down_set();
QPixmap up_set();
QPixmap add_search_set();
QPixmap delete_search_set();
QPixmap run_search_set();
QPixmap access_blocking_set();
QPixmap access_control_set();
QPixmap arrow_left_set();
QPixmap capture_all_set();
QPixmap capture_grp_set();
QPixmap converter_set();
QPixmap edit_set();
QPixmap field_var_set();
QPixmap field_text_set();
QPixmap script_set();
QPixmap line_anchor_set();
QPixmap table_set();
QPixmap color_op_set();
QPixmap field_boolean_set();
QPixmap entity_relationship_model_set();
QPixmap insert_table_set();
QPixmap maths_set();
QPixmap flash_off_set();
QPixmap terminal_set();
QPixmap QelSkelvaneIconMacOS_170x170();
