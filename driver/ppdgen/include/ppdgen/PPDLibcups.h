// The libcups records a PPD document is read from (declared in <cups/ppd.h>).
#ifndef PPDGEN_PPDLIBCUPS_H
#define PPDGEN_PPDLIBCUPS_H

struct ppd_attr_s;
struct ppd_choice_s;
struct ppd_option_s;
struct ppd_group_s;
struct ppd_const_s;
struct ppd_size_s;
struct ppd_file_s;

#endif
