// The album panel's keys and the moves of photos between albums: the hot keys of
// Config::hotKeys, rejecting finished photos and restoring rejected ones (by drop, by
// the context menu or by key), the deletions of raw and design photos, and stepping
// through the icon list.
#include "photooperation.h"

#include "albumkeys.h"
#include "albumnames.h"
#include "config.h"
#include "deletestep.h"
#include "imagedata.h"
#include "logging.h"
#include "movicedialog.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "products/productdata.h"

#include <QDebug>
#include <QKeyEvent>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QThreadPool>

// ---------------------------------------------------------------- hot keys

void PhotoOperation::keyPressEvent(QKeyEvent* event) {
    // Accepting the event keeps the key from travelling on to the parent widget, also when it
    // leads to no step.
    event->accept();
    ImageData* store = ImageData::getInstance();
    AlbumKeys::State state;
    state.album = store->getType();
    state.pendingAlbum = m_pendingAlbum;
    state.rejectedChecked = m_rejectedButton->isChecked();
    state.listMode = m_listMode;
    state.locked = Config::isLocked;
    state.listEmpty = m_listWidget->count() == 0;
    // The steps are worked out once, from the state as it was at the press; a step that switches
    // the album does not change which steps follow it.
    for (AlbumKeys::Step step : AlbumKeys::steps(event, state))
        runKeyStep(step);
}

void PhotoOperation::runKeyStep(AlbumKeys::Step step) {
    using Step = AlbumKeys::Step;
    // There is no default branch: a Step added to AlbumKeys without a case here does nothing when
    // its key is pressed.
    switch (step) {
        case Step::ShowNumbers:
            emit sign_sendPhotoViewPhotoNumLabVisable(true);
            break;
        case Step::ToggleRejectedSort:
            // Any value other than the sort by creation date becomes that sort, so repeated
            // presses alternate between the two texts.
            Config::taipianSorting = Config::taipianSorting == QStringLiteral("创建日期排序")
                                         ? QStringLiteral("编号排序")
                                         : QStringLiteral("创建日期排序");
            // Loaded again at once, as the album the button asked for.
            openOrderFolder();
            break;
        case Step::PreviousPhoto:
            clickPreviousThumb();
            break;
        case Step::NextPhoto:
            clickNextThumb();
            break;
        case Step::AllRestoredTip:
            MsgBox::information(this, QStringLiteral("提醒"),
                                DeleteStep::allRestoredText(ImageData::getInstance()->getType()),
                                QMessageBox::Ok, QMessageBox::NoButton);
            break;
        case Step::Restore:
            dropButtonSlot(ToFine);
            break;
        case Step::DeleteDesign:
            del_designphoto();
            break;
        case Step::RawDeleteRefused:
            MsgBox::information(nullptr, QStringLiteral("警告"),
                                QStringLiteral("无权限删除，请和后台管理员联系"), QMessageBox::Yes,
                                QMessageBox::Yes);
            break;
        case Step::Reject:
            dropButtonSlot(ToDeleted);
            break;
        case Step::SwitchView:
            clickSwitchView();
            break;
        case Step::RawAlbum:
            // setChecked does not emit clicked, so the slot is called directly to load the album
            // and the button is checked separately; the other album keys do the same.
            clickRawPhoto();
            m_rawButton->setChecked(true);
            break;
        case Step::FinalAlbum:
            clickFinePhoto();
            m_fineButton->setChecked(true);
            break;
        case Step::RejectedAlbum:
            clickDeletePhoto();
            m_rejectedButton->setChecked(true);
            break;
        case Step::Produce:
            clickProduce();
            break;
        case Step::ReloadThumb:
            clickReloadThumb();
            break;
        case Step::DesignAlbum:
            clickDesignPhoto();
            m_designButton->setChecked(true);
            break;
        case Step::CycleSort:
            Config::cyclePhotoSort();
            // Changing to the album already loaded makes it load again, now in the new sort.
            changeAlbum(ImageData::getInstance()->getType());
            break;
        case Step::ToggleNames:
            Config::isShowThumbName = !Config::isShowThumbName;
            refreshThumb(true);
            break;
    }
}

void PhotoOperation::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (AlbumKeys::hidesNumbers(event))
        emit sign_sendPhotoViewPhotoNumLabVisable(false);
}

// ---------------------------------------------------------------- moves

void PhotoOperation::dropButtonSlot(ButtonUsage use) {
    // Of the two uses, three pairs get past the check below: the finished album with ToDeleted,
    // and the rejected and deleted design albums with ToFine.
    const int album = ImageData::getInstance()->getType();
    // Only finished photos are rejected, and only rejected ones restored. The raw album
    // shares its names with the finished one, so nothing selected there ever moves.
    if ((album == SELE && use == ToFine) || (album == UNUSED && use == ToDeleted) || album == DESIGN ||
        (album == DESIGNDELETED && use == ToDeleted) || album == All)
        return;
    // Design photos are restored even when a product lists them.
    const QStringList names = selectedImageNames(album != DESIGNDELETED);
    if (names.isEmpty())
        return;
    // deletePhotoSlot works from these three members and takes no arguments, so they must be set
    // before the signal or the direct call below can lead to it.
    m_moveTarget = use;
    m_moveNames = names;
    m_moveAlbum = album;

    if (use == ToDeleted) {
        if (album == SELE && !DeleteStep::confirmReject(this)) {
            // A declined question must leave no names behind, or a later call of deletePhotoSlot
            // would still move them.
            m_moveNames.clear();
            return;
        }
        // The large view plays the reject animation; its end runs deletePhotoSlot.
        emit showCryPicture(names);
        return;
    }
    // A restore plays no animation, so the second half of the move follows at once.
    deletePhotoSlot();
}

// The second half of a move begun in dropButtonSlot. It takes over the stored names, checks again
// that they may move, and hands the file work to whenMovesIdle. A reject was confirmed earlier; a
// restore is confirmed here.
void PhotoOperation::deletePhotoSlot() {
    ImageData* store = ImageData::getInstance();
    const int album = store->getType();
    // The photos the move was started on, whatever is selected by now; without a move
    // under way (a second end of the animation) nothing moves. When another album was
    // loaded meanwhile the move is dropped: its names would now stand for other files.
    const QStringList names = m_moveNames;
    // Cleared before any message box can open: a second call arriving while a box waits finds no
    // names and returns.
    m_moveNames.clear();
    if (names.isEmpty() || album != m_moveAlbum)
        return;
    // A product may have taken one of them while the animation ran.
    if (album != DESIGNDELETED && refuseUsed(names))
        return;

    if (m_moveTarget == ToDeleted) {
        if (album != SELE)
            return;
        // The batch is prepared inside the step, so when it had to wait it is built from the store
        // as the earlier batches left it.
        whenMovesIdle([this, names]() {
            startMoves(ImageData::getInstance()->prepareMoves(names, SELE, UNUSED), false,
                       [this](const QStringList& moved) {
                           if (!moved.isEmpty())
                               postImageLog(QStringLiteral("1"), getPicPaths(moved));
                           // The log above is posted whatever album is on show, but the rows
                           // belong to the album on show and are touched only if that is still the
                           // finished one.
                           if (ImageData::getInstance()->getType() != SELE)
                               return;
                           const int row = removeMovedRows(moved);
                           if (row >= 0)
                               selectAfterRemoval(row, true);
                       });
        });
        return;
    }

    if (album != UNUSED && album != DESIGNDELETED)
        return;
    const int target = album == DESIGNDELETED ? DESIGN : SELE;
    QString question;
    // With the warning switched on every restore asks. With it off, only a list holding a single
    // photo asks: restoring five of five goes ahead without a question, since the count is of the
    // photos listed and not of those selected.
    if (Config::isRecoverWarn)
        question = QStringLiteral("确定要将选中的照片移至 %1 吗？").arg(AlbumNames::name(target));
    else if (m_listWidget->count() == 1)
        question = QStringLiteral("是否恢复最后一张至 %1 吗？").arg(AlbumNames::name(target));
    // Any answer but Yes ends the restore. Its names are already cleared, so it has to be started
    // afresh.
    if (!question.isEmpty() &&
        MsgBox::question(this, QStringLiteral("提示"), question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Yes) != QMessageBox::Yes)
        return;

    whenMovesIdle([this, names, album, target]() {
        startMoves(ImageData::getInstance()->prepareMoves(names, album, target), false,
                   [this, album](const QStringList& moved) {
                       // Only photos restored from the rejected album are logged here; restored
                       // design photos are not.
                       if (album == UNUSED && !moved.isEmpty())
                           postImageLog(QStringLiteral("2"), getPicPaths(moved));
                       if (ImageData::getInstance()->getType() != album)
                           return;
                       const int row = removeMovedRows(moved);
                       // The selection is brought up to date before the message, so the large view
                       // has let go of the restored photo by the time the user reads it.
                       if (m_listWidget->count() == 0) {
                           if (row >= 0)
                               selectAfterRemoval(row, true);
                           MsgBox::information(this, QStringLiteral("提醒"),
                                               DeleteStep::allRestoredText(album), QMessageBox::Ok,
                                               QMessageBox::NoButton);
                           return;
                       }
                       if (row >= 0)
                           selectAfterRemoval(row, true);
                   });
    });
}

// Keeps the batches one at a time: a step runs at once when none is under way, otherwise it joins
// the end of the queue that movesEnded empties. Each step is expected to call startMoves.
void PhotoOperation::whenMovesIdle(const std::function<void()>& step) {
    if (m_moveRunning)
        m_movesWaiting.append(step);
    else
        step();
}

// Runs one batch on the move pool and brings its report back through the store's thread. It does
// not check for a running batch itself, so callers must come through whenMovesIdle. The shown
// callback receives the names the store reports as done.
void PhotoOperation::startMoves(const AlbumMoves& batch, bool deletion,
                                const std::function<void(const QStringList&)>& shown) {
    // Set before the job is started, so a request that comes in while it works is queued.
    m_moveRunning = true;
    m_moveStop = batch.stop;
    QPointer<PhotoOperation> guard(this);
    // The report goes to the store, which outlives the panel: disk and store agree also
    // when the panel has gone meanwhile.
    ImageData* store = ImageData::getInstance();
    // Everything is captured by value: batch and shown are references that may be dead when the
    // pool gets to the job.
    m_movePool->start([batch, deletion, shown, guard, store]() {
        // The worker is given only its copy of the batch; the store's records change later, in the
        // queued call.
        const AlbumMovesDone report = deletion ? ImageData::runDeletes(batch) : ImageData::runMoves(batch);
        QMetaObject::invokeMethod(
            store,
            [report, deletion, shown, guard, store]() {
                // The shown callbacks hold the panel's pointer, so once the panel is gone the
                // store takes the report and the callback is not called.
                if (!guard) {
                    if (deletion)
                        store->applyDeletes(report, false);
                    else
                        store->applyMoves(report, false);
                    return;
                }
                guard->movesEnded(report, deletion, shown);
            },
            Qt::QueuedConnection);
    });
}

void PhotoOperation::movesEnded(const AlbumMovesDone& report, bool deletion,
                                const std::function<void(const QStringList&)>& shown) {
    ImageData* store = ImageData::getInstance();
    // The store is updated first, because the shown callbacks read its lists to redraw and select.
    const QStringList done = deletion ? store->applyDeletes(report) : store->applyMoves(report);
    // Cleared before shown is called, as that may open a message box and let a new batch start.
    // This is why the flag is tested again twice below.
    m_moveRunning = false;
    m_moveStop.reset();
    m_lastMoveThread = report.ranOn;
    // When another order has been opened meanwhile, the report still goes to the store but the
    // panel's rows, now of other photos, are left alone.
    if (report.orderBase == OrderPaths::orderBase())
        shown(done);
    // A listing put off during the moves comes before the next waiting move; -1 means none is
    // pending.
    if (m_relistAlbum >= 0 && !m_moveRunning) {
        const int album = m_relistAlbum;
        m_relistAlbum = -1;
        startListing(album);
    }
    // Only one step is taken, and it leaves the queue before it runs. With A running and B and C
    // waiting, A's end starts B and B's end starts C.
    if (!m_moveRunning && !m_movesWaiting.isEmpty())
        m_movesWaiting.takeFirst()();
}

QString PhotoOperation::getPicPaths(QStringList names) {
    for (const QString& name : qAsConst(names))
        qCDebug(lcWorkspace) << "list===" << name;
    // The result holds the names alone, without folders: A01 and A02 give "A01,A02".
    return names.join(QLatin1Char(','));
}

// Returns true when the move must not go on, after telling the user why. An empty list is not
// refused.
bool PhotoOperation::refuseUsed(const QStringList& names) {
    if (names.isEmpty())
        return false;
    // Until the products have been read, a photo's use is unknown, never taken as none.
    if (!ProductData::m_productsKnown) {
        // Yes is the only button, so the box is a notice and its answer is not read.
        MsgBox::question(this, QStringLiteral("提示"), ProductData::unknownUsesText(), QMessageBox::Yes,
                         QMessageBox::Yes);
        return true;
    }
    const ImageData* store = ImageData::getInstance();
    for (const QString& name : names) {
        // One used photo refuses the whole request: if the second of three names is in a product,
        // none of the three moves.
        if (store->findImage(name, SeleAll).isUsedByProduct()) {
            MsgBox::question(this, QStringLiteral("提示"), QStringLiteral("照片已经被使用，不能删除！"),
                             QMessageBox::Yes, QMessageBox::Yes);
            return true;
        }
    }
    return false;
}

int PhotoOperation::removeMovedRows(const QStringList& moved) {
    // The row must be looked up before the removal, since afterwards the names are no longer in
    // the table.
    const int row = firstRowOf(moved);
    removeListItem(moved);
    refreshWholeTable();
    return row;
}

// Gives the topmost table row whose first column is one of the names, whatever their order in the
// list: names at rows 4 and 2 give 2. It returns -1 if none is there. selectAfterRemoval uses the
// same number in the icon list, so both views must keep the same order.
int PhotoOperation::firstRowOf(const QStringList& names) const {
    int first = -1;
    for (int r = 0; r < m_tableModel->rowCount(); ++r) {
        const QStandardItem* item = m_tableModel->item(r, 0);
        if (item && names.contains(item->text())) {
            first = r;
            break;
        }
    }
    return first;
}

void PhotoOperation::selectAfterRemoval(int row, bool table) {
    if (shownList().isEmpty()) {
        // Nothing is left to select: the large view is told, so that it lets go of the
        // photo that has just left the album.
        emit SendImage();
        return;
    }
    // After a removal the row holds the photo that followed the removed ones. If they stood at the
    // end, the selection goes back to the start: of five photos, removing rows 3 and 4 leaves a
    // count of 3, so row 3 becomes 0.
    if (m_listWidget->count() <= row)
        row = 0;
    if (m_listMode) {
        QListWidgetItem* item = m_listWidget->item(row);
        if (!item)
            return;
        m_listWidget->clearSelection();
        item->setSelected(true);
        // Selecting an item in code does not emit itemClicked, so it is emitted by hand for
        // whatever is connected to a real click.
        emit m_listWidget->itemClicked(item);
        m_listWidget->setCurrentItem(item);
    } else if (table) {
        // An empty table gives an invalid index, which changes nothing.
        const QModelIndex index = m_tableModel->index(row, 0);
        emit m_tableView->clicked(index);
        if (index.isValid())
            m_tableView->setCurrentIndex(index);
    }
}

// ---------------------------------------------------------------- deletions

void PhotoOperation::deleteRawImage() {
    if (MsgBox::question(nullptr, QString(), QStringLiteral("是否删除照片？\n（注意：删除后无法恢复！）"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    ImageData* store = ImageData::getInstance();
    // The album is read after the question, since it may have changed while the box was open.
    if (store->getType() != All)
        return;
    const QStringList names = selectedImageNames(true);
    qCDebug(lcWorkspace) << names;
    if (names.isEmpty())
        return;
    whenMovesIdle([this, names]() {
        startMoves(ImageData::getInstance()->prepareDeletes(names), true, [this](const QStringList& deleted) {
            if (ImageData::getInstance()->getType() != All)
                return;
            // Looked up while the table still has the deleted photos; the two refreshes below
            // rebuild the views from the store.
            const int row = firstRowOf(deleted);
            refreshThumb(true);
            refreshWholeTable();
            if (row >= 0)
                selectAfterRemoval(row, false);
        });
    });
}

void PhotoOperation::del_designphoto() {
    qCDebug(lcWorkspace) << "汰片333";
    if (!Config::isDelDesignPhoto)
        return;
    if (!DeleteStep::confirmDesignDelete(this, DeleteStep::DesignAsker::AlbumPanel))
        return;
    ImageData* store = ImageData::getInstance();
    if (store->getType() != DESIGN)
        return;
    const QStringList names = selectedImageNames(true);
    if (names.isEmpty())
        return;
    whenMovesIdle([this, names]() {
        startMoves(ImageData::getInstance()->prepareMoves(names, DESIGN, DESIGNDELETED), false,
                   [this](const QStringList& moved) {
                       // Called with whatever was moved, also with an empty list; the steps after
                       // it need at least one moved photo.
                       ImageData::getInstance()->postDesignDeleted(moved);
                       if (moved.isEmpty())
                           return;
                       DeleteStep::showDesignDeleted(this, nullptr, nullptr);
                       if (ImageData::getInstance()->getType() != DESIGN)
                           return;
                       const int row = removeMovedRows(moved);
                       // With false, only the icon list gets a new selection; in table mode no row
                       // is chosen.
                       if (row >= 0)
                           selectAfterRemoval(row, false);
                   });
    });
}

// ---------------------------------------------------------------- stepping through the icons

void PhotoOperation::clickNextThumb() {
    qCDebug(lcWorkspace) << "下一张图";
    const int count = m_listWidget->count();
    if (count == 0)
        return;
    QListWidgetItem* current = m_listWidget->currentItem();
    int row = 0;
    if (current) {
        // The old item is deselected explicitly, so it cannot stay selected beside the new one
        // where the list allows several.
        current->setSelected(false);
        // The remainder wraps past the end: of five photos, row 4 leads to (4 + 1) % 5 = 0.
        // Without a current item the step lands on row 0.
        row = (m_listWidget->row(current) + 1) % count;
    }
    QListWidgetItem* item = m_listWidget->item(row);
    item->setSelected(true);
    emit m_listWidget->itemClicked(item);
    m_listWidget->setCurrentItem(item);
}

void PhotoOperation::clickPreviousThumb() {
    qCDebug(lcWorkspace) << "上一张图";
    const int count = m_listWidget->count();
    if (count == 0)
        return;
    QListWidgetItem* current = m_listWidget->currentItem();
    // Without a current item, stepping back starts from the last photo.
    int row = count - 1;
    if (current) {
        current->setSelected(false);
        const int at = m_listWidget->row(current);
        // The first photo wraps to the last: of five, row 0 leads to 4 and row 3 to 2. A row of -1
        // would also go to the last.
        row = at <= 0 ? count - 1 : at - 1;
    }
    QListWidgetItem* item = m_listWidget->item(row);
    item->setSelected(true);
    emit m_listWidget->itemClicked(item);
    m_listWidget->setCurrentItem(item);
}
