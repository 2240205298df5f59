#!/usr/bin/env python3
"""Makes the coded-key constants held in foundation/SystemConstants.h.

Run once; its output was pasted into the header and golden tests freeze it.
Running it again gives the same values (fixed generator seed). Changing any
value makes every stored protected section unreadable.

A key text of form 6 is: the form digit, one packet of 7 Base32 digits and two
check characters. The packet is c = (seed + K)^e mod n; the reader recovers
seed = (c^d mod n) - K with the decrypt pair (d, n).
"""
import math
import random

ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ"  # 2-9 and A-Z without I and O
K = 5

rng = random.Random(0x51C7ED)


def is_prime(n):
    if n < 2:
        return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for a in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def prime_between(lo, hi):
    while True:
        p = rng.randrange(lo, hi) | 1
        if is_prime(p):
            return p


def pair(nlo, nhi, exp_digits):
    """(e, d, n): n = p q in [nlo, nhi); d has exp_digits decimal digits."""
    while True:
        root = math.isqrt(nlo)
        p = prime_between(root, root + root // 4)
        q = prime_between(nlo // p + 1, nhi // p)
        n = p * q
        if not (nlo <= n < nhi):
            continue
        phi = (p - 1) * (q - 1)
        e = rng.randrange(10 ** (exp_digits - 1), min(10 ** exp_digits, phi)) | 1
        if math.gcd(e, phi) != 1:
            continue
        d = pow(e, -1, phi)
        if len(str(d)) != exp_digits:
            continue
        return e, d, n


def b32(v, width=0):
    s = ""
    while v:
        s = ALPHABET[v & 31] + s
        v >>= 5
    return s.rjust(max(width, 1), ALPHABET[0])


def check_chars(text):
    total = sum(ALPHABET.index(ch) for ch in text)
    digits = b32(total)
    return digits[-2:] if len(digits) >= 2 else None


# DetailKey: the reader's pair (d, n), both 10 digits; n above 2^32 + K so
# that every seed fits, below 32^7 so that every packet fits 7 digits.
dk_e, dk_d, dk_n = pair(6 * 10 ** 9, 10 ** 10, 10)
# Checksum: an encrypt pair (e, n) of 20 digits each; n above 2^64 so that two
# packets span 128 bits, below 32^13 so that a packet fits 13 digits.
ck_e, ck_d, ck_n = pair(2 ** 64 + 2 ** 62, 32 ** 13, 20)
# Decimal-text debugging pair (d, n), 20 digits each.
dbg_e, dbg_d, dbg_n = pair(2 * 10 ** 19, 9 * 10 ** 19, 20)


def key_text(seed):
    c = pow(seed + K, dk_e, dk_n)
    body = ALPHABET[6] + b32(c, 7)
    assert len(body) == 8
    cc = check_chars(body)
    if cc is None:
        return None
    text = body + cc
    m = pow(ALPHABET_VALUE(text[1:8]), dk_d, dk_n)
    assert m - K == seed
    return text


def ALPHABET_VALUE(s):
    v = 0
    for ch in s:
        v = v * 32 + ALPHABET.index(ch)
    return v


print("alphabet", ALPHABET, "K", K)
print("detailKey e", dk_e, "d", dk_d, "n", dk_n)
print("checksum e", ck_e, "d", ck_d, "n", ck_n)
print("debug e", dbg_e, "d", dbg_d, "n", dbg_n)
for name in ("board", "carving", "patternHeader", "patternDetail"):
    while True:
        seed = rng.randrange(2, 2 ** 32)
        text = key_text(seed)
        if text:
            break
    print(f"{name} key {text} seed 0x{seed:08X}")
# Debug pair check: the encrypt exponent turns 12345 into this decimal text.
print("debug 12345 ->", pow(12345, dbg_e, dbg_n))
