// Declares the records of a description list: include it with
// KORVANE_DESCRIPTION naming the list's header (common/message_list.h says
// how a list reads). A kind's record is NameMessage, a row's record is Name.
// Included once per list, so it has no include guard.
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length) struct Name##Message {
#define RECORD(Name) struct Name {
#define FIELD(type, member, wire, offset, low, high) type member;
#define ROW(type, member, dims, wire, offset, low, high) type member dims;
#define END };
#include KORVANE_DESCRIPTION
#include "common/message_list_done.h"
