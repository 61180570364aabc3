// Ends one reading of a description list (common/message_list.h and the
// lists written like it): the line macros are free for the next reading.
#undef KIND
#undef MESSAGE
#undef RECORD
#undef FIELD
#undef ROW
#undef END
