// Translated texts of the log pages: number -> text in the browser's
// language. One language is open at a time per process.
//
// Texts live in one file per language, TRANS_DIR "/<lang>.txt" (device
// path, under NVR_ROOT), UTF-8, one text per line:
//     # comment
//     4=Operation
//     203=Upgrade
// The key is a decimal number (negative allowed), the text runs to the end
// of the line; blank lines and lines starting with '#' are skipped, and the
// first line of a key wins. A language name is letters, digits, '-' and '_'
// (at most 31 characters); a language without a file of its own, or with
// a name of any other form, gets the English texts (TRANS_DEFAULT_LANG).
// The English file is kept in the source tree as outside/trans/en.txt.
#pragma once

#define TRANS_DIR "/opt/app/trans"
#define TRANS_DEFAULT_LANG "en"

// Opens the texts of a language (closing any open before). 0, or -1 when
// neither its file nor the English one can be read: every key then reads "".
int trans_init(const char *lang);

// The text of a key, cut to size-1 bytes on a character boundary. 0, or -1
// when the key has no text (buf is then "").
int trans_get_value(int key, char *buf, int size);

// Releases the open texts.
void trans_deinit();
