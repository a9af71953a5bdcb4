#!/usr/bin/env python3
"""Checks what the Windows build showed and played under Wine.

  ball_check.py picture SHOT.png FRAME.png
      Inside the round window (its edge left out) every pixel outside the
      answer's rectangle equals the frame's; inside the rectangle there are
      white pixels of the answer where the frame has none.
  ball_check.py sound PLAYED.raw CLIP.avi
      The bytes the sound device received are the clip's audio from the
      sample at frame 0 to the sample at the frame count, with nothing but
      the device's silence before and after them.
  ball_check.py same FIRST.png SECOND.png TOLERANCE
      The two pictures have the same size and no colour of a pixel differs
      by more than TOLERANCE.
  ball_check.py facts CLIP.avi
      Prints the clip's frames (its video chunks), period_us (the main
      header's microseconds a frame) and sound_bytes (the bytes of its sound
      chunks), one name=value a line.

Pictures are read through ImageMagick's convert as raw RGB; the clip's
headers and audio chunks are read from its RIFF lists.
"""
import os
import struct
import subprocess
import sys

SIZE = 400
ANSWER = (140, 160, 260, 250)  # left, top, right, bottom
EDGE = 3  # pixels along the ellipse's edge that are left out


def picture(path):
    """(width, height, RGB bytes) of a picture file."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True)
    width, height = map(int, size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    if len(raw) != width * height * 3:
        sys.exit(f"FAIL: {path}: {len(raw)} bytes of RGB for {width} x {height} pixels")
    return width, height, raw


def rgb(path):
    width, height, raw = picture(path)
    if (width, height) != (SIZE, SIZE):
        sys.exit(f"FAIL: {path} is {width} x {height}, not {SIZE} x {SIZE}")
    return raw


def check_same(first_path, second_path, tolerance):
    w1, h1, first = picture(first_path)
    w2, h2, second = picture(second_path)
    first_name, second_name = os.path.basename(first_path), os.path.basename(second_path)
    if (w1, h1) != (w2, h2):
        print(f"FAIL: {first_name} is {w1} x {h1}, {second_name} is {w2} x {h2}")
        return False
    worst, differ = 0, 0
    for i in range(0, len(first), 3):
        d = max(abs(a - b) for a, b in zip(first[i:i + 3], second[i:i + 3]))
        if d > tolerance:
            differ += 1
        worst = max(worst, d)
    if differ:
        print(f"FAIL: {differ} of {w1 * h1} pixels of {second_name} differ from {first_name} "
              f"by more than {tolerance} (at most {worst})")
        return False
    print(f"ok: {second_name} is {first_name} (colours at most {worst} apart)")
    return True


def inside_ellipse(x, y):
    r = SIZE / 2 - EDGE
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    return dx * dx + dy * dy < r * r


def white(pixel):
    return min(pixel) >= 200


def check_picture(shot_path, frame_path):
    shot, frame = rgb(shot_path), rgb(frame_path)
    left, top, right, bottom = ANSWER
    differ, text, compared = [], 0, 0
    for y in range(SIZE):
        for x in range(SIZE):
            i = (y * SIZE + x) * 3
            s, f = shot[i:i + 3], frame[i:i + 3]
            if left <= x < right and top <= y < bottom:
                text += white(s) and not white(f)
            elif inside_ellipse(x, y):
                compared += 1
                if s != f:
                    differ.append((x, y, tuple(s), tuple(f)))
    ok = True
    if differ:
        ok = False
        print(f"FAIL: {len(differ)} of {compared} pixels outside the answer differ from the last frame, e.g.")
        for x, y, s, f in differ[:5]:
            print(f"  ({x}, {y}): shows {s}, frame has {f}")
    else:
        print(f"ok: {compared} pixels outside the answer are the last frame's")
    if text < 10:
        ok = False
        print(f"FAIL: no answer in white in the rectangle {ANSWER} ({text} white pixels)")
    else:
        print(f"ok: the answer in white ({text} pixels)")
    return ok


def riff_chunks(path):
    """The chunks of a RIFF file outside its lists, as (fourcc, bytes), in order."""
    with open(path, "rb") as f:
        data = f.read()
    found = []

    def walk(offset, end):
        while offset + 8 <= end:
            fourcc, size = data[offset:offset + 4], struct.unpack_from("<I", data, offset + 4)[0]
            body = offset + 8
            if fourcc in (b"RIFF", b"LIST"):
                walk(body + 4, min(body + size, end))
            else:
                found.append((fourcc, data[body:body + size]))
            offset = body + size + (size & 1)

    walk(0, len(data))
    return found


def stream_chunk(fourcc, kinds):
    """Whether the chunk is a stream's data chunk of one of `kinds` (b"wb", ...)."""
    return fourcc[:2].isdigit() and fourcc[2:] in kinds


def read_clip(path):
    """The video stream's (scale, rate, length), the audio stream's (scale, rate,
    start, length, sample size) and the audio stream's bytes, from the AVI file."""
    headers, chunks = [], {}
    for fourcc, body in riff_chunks(path):
        if fourcc == b"strh":
            headers.append(body)
        elif stream_chunk(fourcc, (b"wb",)):
            chunks.setdefault(int(fourcc[:2]), []).append(body)
    video = audio = None
    for index, strh in enumerate(headers):
        scale, rate, start, length = struct.unpack_from("<IIII", strh, 20)
        sample_size = struct.unpack_from("<I", strh, 44)[0]
        if strh[:4] == b"vids" and video is None:
            video = (scale, rate, length)
        elif strh[:4] == b"auds" and audio is None:
            audio = (scale, rate, start, length, sample_size, b"".join(chunks.get(index, [])))
    if video is None or audio is None:
        sys.exit(f"FAIL: {path} has no video or no audio stream")
    return video, audio


def check_sound(played_path, clip_path):
    (vscale, vrate, frames), (ascale, arate, astart, alength, block, audio) = read_clip(clip_path)

    # The player's arithmetic: a frame's time in milliseconds, then the audio
    # sample at that time, within the stream.
    def sample_at_frame(n):
        ms = n * vscale * 1000 // vrate
        return min(max(ms * arate // (ascale * 1000), astart), astart + alength)

    first, end = sample_at_frame(0), sample_at_frame(frames)
    expected = audio[(first - astart) * block:(end - astart) * block]
    with open(played_path, "rb") as f:
        played = f.read()
    # The device plays silence before the first buffer and after the last:
    # the clip's samples stand once, whole, in the middle.
    at = played.find(expected) if expected else -1
    while at >= 0 and at % block:
        at = played.find(expected, at + 1)
    if at < 0 or any(played[:at]) or any(played[at + len(expected):]):
        print(f"FAIL: the device did not receive the clip's samples {first} to {end} "
              f"({len(expected)} bytes) amid silence; it received {len(played)} bytes"
              + ("" if at < 0 else f", the samples at byte {at} with more sound around them"))
        return False
    print(f"ok: the device received the clip's samples {first} to {end} ({len(expected)} bytes; "
          f"{at} bytes of silence before them, {len(played) - at - len(expected)} after)")
    return True


def clip_facts(path):
    """The clip's frames (video chunks), the main header's microseconds a
    frame and the bytes of its sound chunks, as name=value lines."""
    chunks = riff_chunks(path)
    headers = [body for fourcc, body in chunks if fourcc == b"avih"]
    period = struct.unpack_from("<I", headers[0], 0)[0] if headers else None
    frames = sum(1 for fourcc, _ in chunks if stream_chunk(fourcc, (b"dc", b"db")))
    sound = sum(len(body) for fourcc, body in chunks if stream_chunk(fourcc, (b"wb",)))
    print(f"frames={frames}\nperiod_us={period}\nsound_bytes={sound}")


def main(argv):
    if len(argv) == 4 and argv[1] == "picture":
        return 0 if check_picture(argv[2], argv[3]) else 1
    if len(argv) == 5 and argv[1] == "same":
        return 0 if check_same(argv[2], argv[3], int(argv[4])) else 1
    if len(argv) == 4 and argv[1] == "sound":
        return 0 if check_sound(argv[2], argv[3]) else 1
    if len(argv) == 3 and argv[1] == "facts":
        clip_facts(argv[2])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
