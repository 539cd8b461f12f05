#!/usr/bin/python3
"""A web server for the follow command's tests, on 127.0.0.1 at the port given second or one of the
system's choosing, which it prints first. /sheet.csv serves the file "sheet.csv" of the folder given, with an ETag and
304 answers, and /slow serves it slowly; the other paths serve it or fail as web servers do. Each request is logged on stdout."""
import base64
import hashlib
import http.server
import os
import sys
import time

FOLDER = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_GET(self):
        print('GET', self.path, self.headers.get('If-None-Match', '-'), flush=True)
        if self.path == '/sheet.csv':
            with open(os.path.join(FOLDER, 'sheet.csv'), 'rb') as sheet:
                body = sheet.read()
            etag = '"%s"' % hashlib.sha1(body).hexdigest()
            if self.headers.get('If-None-Match') == etag:
                self.send_response(304)
                self.send_header('ETag', etag)
                self.send_header('Content-Length', '0')
                self.end_headers()
                print('304', flush=True)
                return
            self.send_response(200)
            self.send_header('Content-Type', 'text/csv; charset=utf-8')
            self.send_header('ETag', etag)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            print('200', flush=True)
        elif self.path in ('/cut-no-length', '/whole-no-length'):
            # Ended by closing the connection, as a server that gives no length does.
            body = self.sheet()
            if self.path == '/cut-no-length':
                body = body[:body.rindex(b'5999') + 2]
            self.send_response(200)
            self.send_header('Connection', 'close')
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
        elif self.path in ('/chunked', '/chunked-cut'):
            body = self.sheet()
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            middle = body.rindex(b'5999') + 2
            for piece in (body[:middle], body[middle:]) if self.path == '/chunked' else (body[:middle],):
                self.wfile.write(b'%x\r\n%s\r\n' % (len(piece), piece))
            if self.path == '/chunked':
                self.wfile.write(b'0\r\n\r\n')
            self.wfile.flush()
            self.close_connection = True
        elif self.path == '/no-final-line-end':
            self.whole(self.sheet().rstrip(b'\r\n'))
        elif self.path in ('/first-304', '/always-304'):
            # Not modified, though nothing was named: a cache on the way that lost its copy.
            if self.path == '/always-304' or self.headers.get('Cache-Control') != 'no-cache':
                self.send_response(304)
                self.send_header('Content-Length', '0')
                self.end_headers()
                print('304', flush=True)
                return
            self.whole(self.sheet())
        elif self.path == '/endless':
            # Far past any sheet, in pieces of a size that differs at each request; how much went
            # out before the reader hung up is logged.
            Handler.endless += 1
            piece = b'0' * ((1 << 20) + 99991 * Handler.endless)
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            sent = 0
            try:
                while sent < (400 << 20):
                    self.wfile.write(b'%x\r\n%s\r\n' % (len(piece), piece))
                    sent += len(piece)
                self.wfile.write(b'0\r\n\r\n')
            except OSError:
                pass
            print('sent', sent, flush=True)
            self.close_connection = True
        elif self.path == '/private.csv':
            # Only to the shop's own account, as a password-protected folder serves.
            if self.headers.get('Authorization') != 'Basic ' + base64.b64encode(b'shop:s3cret').decode():
                self.send_response(401)
                self.send_header('WWW-Authenticate', 'Basic realm="shop"')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            self.whole(self.sheet())
        elif self.path == '/moved':
            self.redirect('/sheet.csv')
        elif self.path == '/slow':
            # A slow server, well within the fetch's deadlines: sheet.csv after a second and a half.
            time.sleep(1.5)
            with open(os.path.join(FOLDER, 'sheet.csv'), 'rb') as sheet:
                body = sheet.read()
            self.send_response(200)
            self.send_header('Content-Type', 'text/csv; charset=utf-8')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            print('200', flush=True)
        elif self.path == '/loop':
            self.redirect('/loop')
        elif self.path == '/error':
            self.send_response(500)
            self.send_header('Content-Length', '0')
            self.end_headers()
        elif self.path == '/hang':
            time.sleep(3600)
        elif self.path == '/truncated':
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.write(b'\xef\xbb\xbf\xe7\xb1\xbb\xe5\x88\xab,\xe4\xbb\xb7\xe6\xa0\xbc\n')
            self.wfile.flush()
            self.close_connection = True
        elif self.path == '/huge':
            self.send_response(200)
            self.send_header('Content-Length', str(30 << 20))
            self.end_headers()
            try:
                for _ in range(30):
                    self.wfile.write(b'0' * (1 << 20))
            except OSError:
                pass
        else:
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()

    endless = 0

    def whole(self, body):
        """Answers body whole, with its length."""
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def sheet(self):
        with open(os.path.join(FOLDER, 'sheet.csv'), 'rb') as sheet:
            return sheet.read()

    def redirect(self, where):
        self.send_response(302)
        self.send_header('Location', where)
        self.send_header('Content-Length', '0')
        self.end_headers()


server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[2]) if len(sys.argv) > 2 else 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
