#!/usr/bin/env python3
"""A loopback HTTP server that misbehaves on purpose, for measuring and trying
Pellmire against hostile answers by hand and from bench/hostile_memory.sh.

    hostile_server.py [PORT]     (0 or nothing: a free port, printed on stdout)

Paths:
    /small.html       a page with one small image
    /asset.html       a page whose one image, big.bin, is 1 GiB
    /big.bin          1 GiB of zero bytes, with its Content-Length
    /page200m.html    a 200 MiB page (with a few images)
    /endless.html     a page that never ends
    /silent.html      accepts, reads the request and never answers
    /deep.json        a JSON list nested 30,000 deep (200)
    /deep404.json     the same as the body of a 404
    /self.html        a page that links its own saved name, index.html
    /nul.html         a page whose image reference holds a NUL byte
    /tiny.png         a few bytes
    /drip-head.html   a status line, then one header line every DRIP seconds
    /drip-body.html   a page whose body comes one byte every DRIP seconds
    /drip-103.html    one "103 Early Hints" answer every DRIP seconds, for ever
    /drip-asset.html  a page whose one image, drip.bin, comes a byte every DRIP seconds
    /json120m.html    a 120 MiB JSON list of empty texts, served as text (200)
    /404-40m.html     a 404 whose body is 40 MiB of text
    /404-assets.html  a page of 600 images, each answered 404 with 66 KB of text
    /bomb-asset.html  a page whose one image, bomb.bin, is 1 GiB of zeros gzipped
    /endless-asset.html  a page whose one image, endless.bin, never ends
    /long-name.html   a page whose one image has a 300-character name
    /unusable.html    a page whose images are answered 204, 205, an unasked 206
                      and a header block cut after the status line
    /latin1.html      a Latin-1 page (charset in Content-Type) with caf\xe9.png
    /sjis.html        a Shift_JIS page (charset in a meta tag) with \u8868\u7d19.png
    /moved-70k.html   a 301 to /small.html whose body is 70,000 bytes
    /moved-1g.html    a 301 to /small.html whose body is 1 GiB, with its Content-Length
    /moved-endless.html  a 302 to /small.html whose chunked body never ends
    /moved-asset.html a page whose one image, moved.bin, is a 301 to tiny.png
                      with a 1 GiB body
    /utf7.html        a page labelled UTF-7 that hides an img in it, beside a
                      plain one: only tiny.png is listed
    /long-path.html   a page whose one image lies under 2,100 folders, a path
                      longer than the system takes: it fails, nothing made

DRIP is 50 seconds unless the environment sets PELLMIRE_DRIP_SECONDS.
"""
import os
import socket
import sys
import threading
import time
import zlib

DRIP = float(os.environ.get("PELLMIRE_DRIP_SECONDS", "50"))

CHUNK = b"\0" * (1 << 20)


def page(body):
    return b"<!DOCTYPE html><html><body>\n" + body + b"\n</body></html>\n"


def send_head(conn, status, content_type, length=None, extra=b""):
    head = b"HTTP/1.1 " + status + b"\r\nContent-Type: " + content_type + b"\r\n"
    if length is not None:
        head += b"Content-Length: " + str(length).encode() + b"\r\n"
    head += extra + b"Connection: close\r\n\r\n"
    conn.sendall(head)


def send_whole(conn, status, content_type, body):
    send_head(conn, status, content_type, len(body))
    conn.sendall(body)


def gzip_bomb():
    """1 GiB of zeros, gzipped once per process (about 1 MB)."""
    if not hasattr(gzip_bomb, "body"):
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        parts = [packer.compress(CHUNK) for _ in range(1024)]
        parts.append(packer.flush())
        gzip_bomb.body = b"".join(parts)
    return gzip_bomb.body


def drip(conn, data):
    for i in range(len(data)):
        conn.sendall(data[i:i + 1])
        time.sleep(DRIP)


def answer(conn, path):
    if path == "/drip-head.html":
        conn.sendall(b"HTTP/1.1 200 OK\r\n")
        while True:
            conn.sendall(b"X-Slow: 1\r\n")
            time.sleep(DRIP)
    elif path == "/drip-103.html":
        while True:
            conn.sendall(b"HTTP/1.1 103 Early Hints\r\nLink: </tiny.png>; rel=preload\r\n\r\n")
            time.sleep(DRIP)
    elif path in ("/drip-body.html", "/drip.bin"):
        body = page(b'<img src="tiny.png">')
        send_head(conn, b"200 OK", b"text/html", len(body))
        drip(conn, body)
    elif path == "/drip-asset.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="drip.bin">'))
    elif path == "/json120m.html":
        body = b"[" + b'"",' * (40 * 1024 * 1024) + b'""]'
        send_whole(conn, b"200 OK", b"text/plain", body)
    elif path == "/404-40m.html":
        line = b"<p>" + b"gone " * 190 + b"</p>\n"  # 1 KiB
        send_whole(conn, b"404 Not Found", b"text/html", line * (40 * 1024))
    elif path == "/404-assets.html":
        tags = b"".join(b'<img src="gone/%03d.png">\n' % i for i in range(600))
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(tags))
    elif path.startswith("/gone/"):
        line = b"<p>" + b"gone " * 194 + b"</p>\n"  # 978 bytes
        body = (line * 68)[:66000]
        send_whole(conn, b"404 Not Found", b"text/plain", body)
    elif path == "/bomb-asset.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="bomb.bin">'))
    elif path == "/bomb.bin":
        body = gzip_bomb()
        send_head(conn, b"200 OK", b"application/octet-stream", len(body), b"Content-Encoding: gzip\r\n")
        conn.sendall(body)
    elif path == "/endless-asset.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="endless.bin">'))
    elif path == "/endless.bin":
        send_head(conn, b"200 OK", b"application/octet-stream")
        while True:
            conn.sendall(CHUNK)
    elif path == "/long-name.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="' + b"n" * 296 + b'.png">'))
    elif path == "/unusable.html":
        tags = b"".join(b'<img src="' + name + b'">\n' for name in (b"204.png", b"205.png", b"206.png", b"cut.png"))
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(tags))
    elif path in ("/204.png", "/205.png"):
        conn.sendall(b"HTTP/1.1 " + path[1:4].encode() + b" No Content\r\nConnection: close\r\n\r\n")
    elif path == "/206.png":
        send_head(conn, b"206 Partial Content", b"image/png", 3, b"Content-Range: bytes 0-2/9\r\n")
        conn.sendall(b"\x89PN")
    elif path == "/cut.png":
        conn.sendall(b"HTTP/1.1 200 OK\r\n")
    elif path == "/latin1.html":
        send_whole(conn, b"200 OK", b"text/html; charset=iso-8859-1", page(b'<p>caf\xe9</p><img src="caf\xe9.png">'))
    elif path == "/sjis.html":
        body = b'<meta charset="shift_jis">' + page(b'<img src="' + "\u8868\u7d19".encode("shift_jis") + b'.png">')
        send_whole(conn, b"200 OK", b"text/html", body)
    elif path == "/utf7.html":
        hidden = b"<p>+ADw-img src=+ACI-hidden.png+ACI-+AD4-</p>\n"
        send_whole(conn, b"200 OK", b"text/html; charset=utf-7", page(hidden + b'<img src="tiny.png">'))
    elif path == "/long-path.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="' + b"a/" * 2100 + b'x.png">'))
    elif path in ("/caf%C3%A9.png", "/caf%c3%a9.png", "/%E8%A1%A8%E7%B4%99.png", "/%e8%a1%a8%e7%b4%99.png"):
        send_whole(conn, b"200 OK", b"image/png", b"\x89PNG\r\n\x1a\n")
    elif path == "/moved-70k.html":
        send_head(conn, b"301 Moved Permanently", b"text/html", 70000, b"Location: /small.html\r\n")
        conn.sendall(b"m" * 70000)
    elif path in ("/moved-1g.html", "/moved.bin"):
        size = 1 << 30
        target = b"/small.html" if path == "/moved-1g.html" else b"/tiny.png"
        send_head(conn, b"301 Moved Permanently", b"text/html", size, b"Location: " + target + b"\r\n")
        for _ in range(size // len(CHUNK)):
            conn.sendall(CHUNK)
    elif path == "/moved-endless.html":
        send_head(conn, b"302 Found", b"text/html", None,
                  b"Location: /small.html\r\nTransfer-Encoding: chunked\r\n")
        chunk = b"%x\r\n" % len(CHUNK) + CHUNK + b"\r\n"
        while True:
            conn.sendall(chunk)
    elif path == "/moved-asset.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="moved.bin">'))
    elif path == "/silent.html":
        threading.Event().wait()  # holds the connection open for good
    elif path == "/big.bin":
        size = 1 << 30
        send_head(conn, b"200 OK", b"application/octet-stream", size)
        for _ in range(size // len(CHUNK)):
            conn.sendall(CHUNK)
    elif path == "/endless.html":
        send_head(conn, b"200 OK", b"text/html")
        line = b"<p>" + b"more " * 200 + b"</p>\n"
        block = line * 1000
        while True:
            conn.sendall(block)
    elif path == "/page200m.html":
        line = b"<p>" + b"text " * 190 + b"</p>\n"  # 1 KiB
        body = page(b'<img src="tiny.png">\n' + line * (200 * 1024) + b'<img src="tiny.png">')
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", body)
    elif path == "/small.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="tiny.png">'))
    elif path == "/asset.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="big.bin">'))
    elif path in ("/deep.json", "/deep404.json"):
        status = b"200 OK" if path == "/deep.json" else b"404 Not Found"
        send_whole(conn, status, b"application/json", b"[" * 30000 + b"]" * 30000)
    elif path == "/self.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8",
                   page(b'<link rel="home" href="index.html">\n<img src="tiny.png">'))
    elif path == "/nul.html":
        send_whole(conn, b"200 OK", b"text/html; charset=utf-8", page(b'<img src="a\0b.png">\n<img src="tiny.png">'))
    elif path == "/tiny.png":
        send_whole(conn, b"200 OK", b"image/png", b"\x89PNG\r\n\x1a\n")
    else:
        send_whole(conn, b"404 Not Found", b"text/plain", b"not found")


def serve(conn):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            data = conn.recv(65536)
            if not data:
                return
            request += data
        path = request.split(b" ", 2)[1].decode("latin-1").split("?", 1)[0]
        answer(conn, path)
    except OSError:
        pass  # the client went away
    finally:
        conn.close()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(sys.argv[1]) if len(sys.argv) > 1 else 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
