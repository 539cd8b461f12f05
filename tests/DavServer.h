#pragma once

// nginx with its WebDAV modules (ngx_http_dav_module and the dav-ext module's PROPFIND) on
// 127.0.0.1, from a configuration in a folder of its own, as a chain's web server would serve the
// shops' reports. Its places:
//   /reports/   PUT, DELETE, MOVE and PROPFIND
//   /private/   the same, behind Basic authentication as shop / secret-pw
//   /nomove/    PUT, DELETE and PROPFIND, no MOVE
//   /nomoving/  WebDAV whole, but MOVE forbidden (403)
//   /readonly/  PROPFIND only: writes are forbidden (403)
//   /full/      every request answered 507, as a share whose disk is full
//   /static/    no WebDAV at all
// The same over https on a second port, with a self-signed certificate no system trusts
// (fixtures/tls, made once by: openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1
// -nodes -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -days 36500).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace testing {

class DavServer {
public:
    static constexpr const char* kDavExtModule = "/usr/lib/nginx/modules/ngx_http_dav_ext_module.so";

    // Why no server can be started here, or empty.
    static QString whyNot()
    {
        if (nginx().isEmpty() || !QFileInfo::exists(QLatin1String(kDavExtModule))) {
            return QStringLiteral("nginx with its WebDAV modules is not installed (nginx, "
                                  "libnginx-mod-http-dav-ext)");
        }
        return {};
    }

    DavServer()
    {
        for (const char* place : {"reports", "private", "nomove", "nomoving", "readonly", "static"}) {
            QDir().mkpath(root(QLatin1String(place)));
        }
        {
            QFile users(m_dir.filePath(QStringLiteral("users")));
            if (users.open(QIODevice::WriteOnly)) {
                users.write("shop:{PLAIN}secret-pw\n");
            }
        }
        // Served at /whoami, outside every place, to tell this server from another that holds
        // the port.
        {
            QFile mark(root(QStringLiteral("whoami")));
            if (mark.open(QIODevice::WriteOnly)) {
                mark.write(m_dir.path().toUtf8());
            }
        }
        // Ports free now: nginx is given them, and keeps them across a restart. Another process
        // can take one before nginx does; then other ports are tried.
        for (int attempt = 0; attempt < 5 && !m_answering; ++attempt) {
            stop();
            QTcpServer probe;
            QTcpServer secondProbe;
            probe.listen(QHostAddress::LocalHost);
            secondProbe.listen(QHostAddress::LocalHost);
            m_port = probe.serverPort();
            m_tlsPort = secondProbe.serverPort();
            probe.close();
            secondProbe.close();
            QFile config(m_dir.filePath(QStringLiteral("nginx.conf")));
            if (config.open(QIODevice::WriteOnly)) {
                config.write(configuration().toUtf8());
            }
            config.close();
            start();
        }
    }
    ~DavServer() { stop(); }
    DavServer(const DavServer&) = delete;
    DavServer& operator=(const DavServer&) = delete;

    // Starts it (again); whether it answers.
    bool start()
    {
        const QString folder = m_dir.path();
        m_process.start(nginx(), {QStringLiteral("-p"), folder, QStringLiteral("-e"),
                                  folder + QStringLiteral("/error.log"), QStringLiteral("-c"),
                                  folder + QStringLiteral("/nginx.conf")});
        m_answering = false;
        if (!m_process.waitForStarted()) {
            return false;
        }
        // Up to five seconds for it to listen; one that exits (a port taken) has said why in its
        // log.
        for (int i = 0; i < 100 && !m_process.waitForFinished(0); ++i) {
            if (answersAsItself()) {
                m_answering = true;
                return true;
            }
            QThread::msleep(20);
        }
        stop();
        return false;
    }
    // Killed at once, as a server that dies.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_answering = false;
    }
    bool running() const { return m_answering; }

    int port() const { return m_port; }
    // "http://127.0.0.1:port" followed by path, with user info ("shop:secret-pw") where given.
    QString url(const QString& path, const QString& userInfo = {}) const
    {
        const QString user = userInfo.isEmpty() ? QString() : userInfo + QLatin1Char('@');
        return QStringLiteral("http://") + user + QStringLiteral("127.0.0.1:%1").arg(m_port) + path;
    }
    // The same over https, to the certificate no system trusts.
    QString tlsUrl(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_tlsPort) + path;
    }
    // Where the server keeps place's files on disk.
    QString root(const QString& place = {}) const { return m_dir.filePath(QStringLiteral("root/") + place); }
    QString errorLog() const
    {
        QFile log(m_dir.filePath(QStringLiteral("error.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

private:
    // Whether this server, not another process on its port, answers there.
    bool answersAsItself() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(100)) {
            return false;
        }
        socket.write("GET /whoami HTTP/1.0\r\n\r\n");
        QByteArray answer;
        while (socket.waitForReadyRead(1000)) {
            answer += socket.readAll();
        }
        answer += socket.readAll();
        return answer.startsWith("HTTP/1.1 200") && answer.endsWith("\r\n\r\n" + m_dir.path().toUtf8());
    }

    static QString nginx()
    {
        return QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }

    QString configuration() const
    {
        const QString folder = m_dir.path();
        return QStringLiteral(R"(load_module %1;
daemon off;
master_process off;
pid %2/nginx.pid;
error_log %2/error.log;
events { worker_connections 64; }
http {
    access_log off;
    default_type application/octet-stream;
    client_body_temp_path %2/body;
    proxy_temp_path %2/proxy;
    fastcgi_temp_path %2/fastcgi;
    uwsgi_temp_path %2/uwsgi;
    scgi_temp_path %2/scgi;
    server {
        listen 127.0.0.1:%3;
        listen 127.0.0.1:%4 ssl;
        ssl_certificate %5/self-signed.crt;
        ssl_certificate_key %5/self-signed.key;
        root %2/root;
        location /reports/ {
            dav_methods PUT DELETE MOVE;
            dav_ext_methods PROPFIND OPTIONS;
        }
        location /private/ {
            auth_basic "shop";
            auth_basic_user_file %2/users;
            dav_methods PUT DELETE MOVE;
            dav_ext_methods PROPFIND OPTIONS;
        }
        location /nomove/ {
            dav_methods PUT DELETE;
            dav_ext_methods PROPFIND OPTIONS;
        }
        location /nomoving/ {
            dav_methods PUT DELETE MOVE;
            dav_ext_methods PROPFIND OPTIONS;
            limit_except GET PUT DELETE PROPFIND OPTIONS { deny all; }
        }
        location /readonly/ {
            dav_methods PUT DELETE MOVE;
            dav_ext_methods PROPFIND OPTIONS;
            limit_except GET PROPFIND OPTIONS { deny all; }
        }
        location /full/ { return 507; }
        location /static/ { }
    }
}
)")
            .arg(QLatin1String(kDavExtModule), folder)
            .arg(m_port)
            .arg(m_tlsPort)
            .arg(QLatin1String(QT_TESTCASE_SOURCEDIR "/fixtures/tls"));
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    bool m_answering = false;
};

} // namespace testing
