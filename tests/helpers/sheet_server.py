#!/usr/bin/python3
"""A web server for the follow command's tests, on 127.0.0.1 at the port given second or one of the
system's choosing, which it prints first. /sheet.csv serves the file "sheet.csv" of the folder given, with an ETag and
304 answers, and /slow serves it slowly; the other paths fail as web servers fail. Each request is logged on stdout."""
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

    def redirect(self, where):
        self.send_response(302)
        self.send_header('Location', where)
        self.send_header('Content-Length', '0')
        self.end_headers()


server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[2]) if len(sys.argv) > 2 else 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
