// A stand-in for the N8 layout tool, for the tests and the demo. It is started with one
// argument "n8vg://" + folder, as the client starts the real tool, and then, like the
// tool, leaves its result in the folder's exchange folder "选版结果" and exits.
//
// Environment:
//   N8TOOL_RECORD    a file to which the argument is appended, one line per run
//   N8TOOL_WAIT      a file whose appearance the tool waits for before it writes
//   N8TOOL_SCENARIO  what it leaves behind:
//                      fill      (default) the product list with a remark, an order-product
//                                id and two chosen photos per product, the photos in "照片",
//                                Item.data with the order's remark and the marker "done.OK"
//                      result    result.json (and the marker)
//                      malformed a product list that is not XML (and the marker)
//                      none      nothing
//   N8TOOL_FOLDER    the folder to work in instead of the one in the argument
//   N8TOOL_EXIT      the exit code (0 by default)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct Product {
    QString id;
    QString name;
    QString width;
    QString height;
};

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

QVector<Product> readProducts(const QString& file) {
    QVector<Product> products;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return products;
    QXmlStreamReader xml(&in);
    Product current;
    bool inProduct = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString tag = xml.name().toString();
            if (tag == QLatin1String("n8vg_product")) {
                current = Product();
                inProduct = true;
            } else if (inProduct && tag == QLatin1String("id")) {
                current.id = xml.readElementText();
            } else if (inProduct && tag == QLatin1String("name")) {
                current.name = xml.readElementText();
            } else if (inProduct && tag == QLatin1String("width")) {
                current.width = xml.readElementText();
            } else if (inProduct && tag == QLatin1String("height")) {
                current.height = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("n8vg_product")) {
            products << current;
            inProduct = false;
        }
    }
    return products;
}

// The photos of the folder, or two new ones when it holds none.
QStringList photos(const QString& photoFolder) {
    QDir().mkpath(photoFolder);
    QStringList names = QDir(photoFolder).entryList({"*.jpg", "*.JPG", "*.png"}, QDir::Files, QDir::Name);
    if (!names.isEmpty())
        return names;
    for (int i = 1; i <= 2; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 120, 140, 220));
        QPainter(&image).fillRect(0, 0, 40, 40, Qt::red);
        const QString name = QStringLiteral("N8_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        image.save(photoFolder + QLatin1Char('/') + name, "JPEG", 85);
        names << name;
    }
    return names;
}

bool writeText(const QString& path, const QByteArray& data) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size();
}

bool fill(const QString& folder, const QString& exchange) {
    const QVector<Product> products = readProducts(exchange + QStringLiteral("/VgProduct.data"));
    const QStringList chosen = photos(folder + QStringLiteral("/照片"));
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("n8vg_prdlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeAttribute(QStringLiteral("Time"), QStringLiteral("2020-10-26 16:14:14"));
    for (int p = 0; p < products.size(); ++p) {
        const Product& product = products.at(p);
        xml.writeStartElement(QStringLiteral("n8vg_product"));
        xml.writeTextElement(QStringLiteral("id"), product.id);
        xml.writeTextElement(QStringLiteral("name"), product.name);
        xml.writeTextElement(QStringLiteral("width"), product.width);
        xml.writeTextElement(QStringLiteral("height"), product.height);
        xml.writeStartElement(QStringLiteral("items"));
        for (int i = 0; i < 2 && !chosen.isEmpty(); ++i) {
            xml.writeStartElement(QStringLiteral("item"));
            xml.writeTextElement(QStringLiteral("id"), chosen.at((p * 2 + i) % chosen.size()));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("comment"),
                             QStringLiteral("封面用第一张&内页+调色 <%1>").arg(product.name));
        xml.writeTextElement(QStringLiteral("ordergoodid"), QStringLiteral("og%1").arg(product.id));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    QByteArray item;
    QXmlStreamWriter itemXml(&item);
    itemXml.writeStartDocument();
    itemXml.writeStartElement(QStringLiteral("n8vg_item"));
    itemXml.writeAttribute(QStringLiteral("comment"), QStringLiteral("整体：皮肤通透&背景干净+去杂物"));
    itemXml.writeEndElement();
    itemXml.writeEndDocument();
    return writeText(exchange + QStringLiteral("/VgProduct.data"), data) &&
           writeText(exchange + QStringLiteral("/Item.data"), item);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString argument = args.value(0);

    const QString record = env("N8TOOL_RECORD");
    if (!record.isEmpty()) {
        QFile out(record);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append))
            out.write(argument.toUtf8() + '\n');
    }

    const QString wait = env("N8TOOL_WAIT");
    while (!wait.isEmpty() && !QFileInfo::exists(wait))
        QThread::msleep(20);

    QString folder = env("N8TOOL_FOLDER");
    if (folder.isEmpty()) {
        folder = argument;
        if (folder.startsWith(QLatin1String("n8vg://")))
            folder = folder.mid(7);
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    const QString exchange = folder + QStringLiteral("/选版结果");
    const QString scenario =
        env("N8TOOL_SCENARIO").isEmpty() ? QStringLiteral("fill") : env("N8TOOL_SCENARIO");
    bool ok = true;
    if (scenario != QLatin1String("none")) {
        QDir().mkpath(exchange);
        if (scenario == QLatin1String("result"))
            ok = writeText(exchange + QStringLiteral("/result.json"),
                           QByteArray("{\"result\":[{\"id\":\"1\",\"note\":\"A&B+C=D 100%\"}]}\r\n"));
        else if (scenario == QLatin1String("malformed"))
            ok = writeText(exchange + QStringLiteral("/VgProduct.data"), QByteArray("<n8vg_prdlist><oops>"));
        else
            ok = fill(folder, exchange);
        ok = writeText(exchange + QStringLiteral("/done.OK"), QByteArray()) && ok;
    }
    if (!ok)
        QTextStream(stderr) << "n8 stand-in tool: cannot write into " << exchange << "\n";
    return env("N8TOOL_EXIT").toInt();
}
