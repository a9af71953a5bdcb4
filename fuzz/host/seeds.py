#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_host: realistic sessions of a messenger and
its user, in the script the fuzzer reads (see input.h and session.cpp).

    fuzz/host/seeds.py        # rewrites fuzz/host/corpus/
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Steps, numbered as session.cpp numbers them.
MESSAGE, CLICK, TYPE, ENTER, HOTKEY, MENU, CLOSE, TIME, SETTING, FAULT, RELOAD, NEXT_ID, \
    SETTINGS_AVAILABLE, HOST_LANGUAGE, CHOOSE, ESCAPE, DIALOG_ANSWER, CALL_BACK = range(18)

# Messages of the plug-in a call back may come from, and the messages called back.
ON_ADD_BUTTON_A, ON_HOST_STRING, ON_FADE_WINDOW, ON_ADD_BUTTON_B, ON_ADD_CONTACT, ON_REMOVE_CONTACT, \
    ON_UPDATE_CONTACT, ON_FADE_ACTION, ON_HOST_FONT = range(9)
BACK_OPTIONS, BACK_BUTTONS_A, BACK_CLICK_A, BACK_HIDE, BACK_LANGUAGE, BACK_BUTTONS_B, BACK_CLICK_B, \
    BACK_DRAW, BACK_OPEN, BACK_MENU, BACK_FADE_CLICK = range(11)

# Settings fields.
INITIALISED, ASK_IN_WINDOW, WRITE_LOG, ADD_BUTTONS, HIDE_CONTACT, ANIMATED, PAUSE, FONT_SIZE, \
    FONT_COLOR, FONT_STYLE, LEFT_CLICK, LOG_FILE, IMAGE_SIZE, FONT_NAME, CONTACT_TEXT, \
    DICTIONARIES, CLEAR = range(17)

# Dictionaries the settings may name.
STANDARD, CHEEKY, BAD, EMPTY, RUSSIAN_ONLY, CP1251, ZERO, MISSING, FOLDER, BLANK = range(10)


def i32(v):
    return list(struct.pack('<i', v))


def zero():
    return [0]


def byte(v):
    return [1, v]


def word(v):
    return [2] + i32(v)


def known(pick):
    """An id the host granted: 0 the contact's, 1 the next one, 2.. buttons and fading windows."""
    return [3, pick]


def text(s):
    data = s.encode('ascii')
    return [len(data)] + list(data)


def msg(number, w=None, l=None, n=None, r=None, extra=()):
    out = [MESSAGE, number]
    for value in (w, l, n, r):
        out += value if value is not None else zero()
    return out + list(extra)


def language(pick):
    """0 ENGLISH, 1 RUSSIAN, 2 russian, 3 English, 4 empty, 5 GERMAN."""
    return [pick]


def draw(left, top, right, bottom):
    return msg(51, known(0), byte(1), extra=i32(left) + i32(top) + i32(right) + i32(bottom))


def menu_at(x, y):
    return msg(53, extra=i32(x) + i32(y))


def setting(field, *args):
    return [SETTING, field] + [b for a in args for b in (a if isinstance(a, list) else [a])]


def advance(ms):
    return [TIME, 2, ms & 0xFF, ms >> 8]


def choose(item):
    return [MENU, item + 1]


START = msg(1) + msg(2)
FINISH = msg(3)

SEEDS = {
    # Type a question into the window opened from the contact entry.
    'ask': START + msg(52, known(0)) + [TYPE, 0] + text('Will it rain tomorrow') + [CLICK, 1] +
           msg(54, known(2)) + FINISH,
    # Think mode with a pause, the log on, the hot key.
    'think-hotkey': setting(INITIALISED, 1) + setting(ASK_IN_WINDOW, 0) + setting(WRITE_LOG, 1) +
                    setting(LOG_FILE, 0) + setting(PAUSE, i32(1500)) + setting(LEFT_CLICK, i32(3)) +
                    START + [HOTKEY] + advance(1000) + [HOTKEY] + advance(600) + msg(54, known(2)) +
                    FINISH,
    # Chat buttons, the popup menu, hiding, drawing, languages, options.
    'buttons-menu': START + msg(22) + msg(40) + msg(24, known(2)) + choose(0) + [ENTER, 0] +
                    menu_at(100, 200) + choose(1) + menu_at(5, 5) + choose(3) + menu_at(5, 5) + choose(4) +
                    msg(27, byte(1)) + msg(27, byte(1)) + msg(27, zero()) +
                    draw(0, 0, 200, 25) + msg(28, extra=language(1)) + msg(6) + [CLOSE, 0] +
                    msg(5) + msg(4) + FINISH + FINISH,
    # A missing translation file, then a broken icon, then a start that works.
    'broken-files': [FAULT, 0] + START + msg(52, known(0)) + FINISH + [FAULT, 4] + msg(2) + msg(5) +
                    [FAULT, 7] + msg(2) + draw(10, 10, 300, 40) + msg(3),
    # Ids with zero low bits: the contact's is not kept, a button's is.
    'zero-ids': [NEXT_ID, 1, 1] + START + msg(52, word(256)) + msg(22) + msg(24, word(257)) + choose(-1) +
                [NEXT_ID, 1, 2] + msg(52, known(0)) + [CLICK, 0] + msg(54, word(512)) + FINISH,
    # Dictionaries of every kind, other languages, a pause that is never waited out.
    'dictionaries': setting(INITIALISED, 1) + setting(ASK_IN_WINDOW, 0) + setting(ADD_BUTTONS, 1) +
                    setting(DICTIONARIES, 4, BAD, ZERO, CP1251, RUSSIAN_ONLY) + START +
                    msg(28, extra=language(5)) + msg(52, known(0)) + msg(52, known(0)) + msg(52, known(0)) +
                    msg(28, extra=language(1)) + msg(52, known(0)) + setting(PAUSE, i32(2 ** 31 - 1)) +
                    FINISH + START + msg(52, known(0)) + advance(60000) + msg(5),
    # The host releases the plug-in while it runs and creates it again.
    'reload': START + msg(52, known(0)) + [RELOAD, 1] + START + [HOTKEY] + [TYPE, 0] + text('Again') +
              [RELOAD, 0] + msg(2) + msg(52, known(0)) + [RELOAD, 1] + msg(2) + FINISH,
    # The options, log and about windows: values chosen, dialogs answered, Escape.
    'windows': setting(INITIALISED, 1) + setting(WRITE_LOG, 1) + setting(LOG_FILE, 0) + START + msg(6) +
               [DIALOG_ANSWER, 0, CHOOSE, 0, 0, 1, CHOOSE, 1, 0, 0, CLICK, 2, CLICK, 3, ESCAPE, 0] +
               menu_at(1, 1) + choose(1) + [CHOOSE, 0, 3, 0, CLICK, 0, ESCAPE, 0] + menu_at(1, 1) + choose(4) +
               [ESCAPE, 0, CLOSE, 0] + FINISH,
    # Named pipes in the place of the log, a dictionary and the translations.
    'pipes': setting(INITIALISED, 1) + setting(ASK_IN_WINDOW, 0) + setting(WRITE_LOG, 1) + setting(LOG_FILE, 0) +
             [FAULT, 12] + START + msg(52, known(0)) + [FAULT, 13] + msg(52, known(0)) + FINISH + [FAULT, 14] +
             START + msg(52, known(0)) + FINISH,
    # The messenger calls back from inside the plug-in's own requests.
    'call-backs': [CALL_BACK, ON_ADD_CONTACT, BACK_DRAW] + known(1) + byte(1) + zero() + zero() + i32(0) + i32(0) +
                  i32(100) + i32(20) + START +
                  [CALL_BACK, ON_FADE_WINDOW, BACK_FADE_CLICK] + known(1) + zero() + zero() + zero() +
                  msg(52, known(0)) + [CLICK, 1] +
                  [CALL_BACK, ON_HOST_STRING, BACK_HIDE] + byte(1) + zero() + zero() + zero() + menu_at(3, 3) +
                  choose(0) + [CALL_BACK, ON_REMOVE_CONTACT, BACK_OPEN] + known(0) + zero() + zero() + zero() +
                  FINISH,
    # A fresh block, the animated ball, a hidden contact, host without settings.
    'settings': setting(CLEAR) + START + setting(ANIMATED, 1) + setting(HIDE_CONTACT, 1) +
                setting(IMAGE_SIZE, 2) + setting(FONT_NAME, text('Arial')) + FINISH + [FAULT, 10] + START +
                draw(0, 0, 100, 20) + msg(52, known(0)) + FINISH + [SETTINGS_AVAILABLE] + START +
                msg(52, known(0)) + [HOST_LANGUAGE, 1] + FINISH + START + msg(21) + FINISH,
}


def main():
    corpus = os.path.join(HERE, 'corpus')
    os.makedirs(corpus, exist_ok=True)
    for name in os.listdir(corpus):
        os.remove(os.path.join(corpus, name))
    for name, script in SEEDS.items():
        with open(os.path.join(corpus, name + '.bin'), 'wb') as out:
            out.write(bytes(b & 0xFF for b in script))


if __name__ == '__main__':
    main()
