#!/usr/bin/env python3
"""A page of small assets for the benchmarks: COUNT assets of 1 to 4 KB in 50
folders, referenced by img, link and script tags one a line. Writes
ROOT/NAME.html, the assets under ROOT/assets/, and ROOT/NAME.refs listing
every reference in page order.
    asset_page.py ROOT NAME COUNT"""
import os
import random
import sys


def asset_page(root, name, count):
    random.seed(7)
    lines = ['<!DOCTYPE html><html><head><title>%d assets</title>' % count]
    refs = []
    for i in range(count):
        kind = i % 3
        ref = 'assets/d%02d/%s-%04d.%s' % (i % 50, name, i, ('png', 'css', 'js')[kind])
        refs.append(ref)
        path = os.path.join(root, ref)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(random.randbytes(random.randint(1024, 4096)))
        if kind == 0: lines.append('<img src="%s" alt="">' % ref)
        elif kind == 1: lines.append('<link rel="stylesheet" href="%s">' % ref)
        else: lines.append('<script src="%s"></script>' % ref)
    lines.append('</head><body><p>Assets.</p></body></html>')
    with open(os.path.join(root, name + '.html'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    with open(os.path.join(root, name + '.refs'), 'w') as f:
        f.write('\n'.join(refs) + '\n')


if __name__ == '__main__':
    asset_page(sys.argv[1], sys.argv[2], int(sys.argv[3]))
