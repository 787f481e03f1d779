/*
 * Each operation stores one value of the screen flow and does nothing more: no value is checked
 * against another and no screen is told, so the order of moves rests with the caller.
 */
#include "game/world/MapFlow.h"

void MapFlow::setUiState(UiState state) { uiState_ = state; }
void MapFlow::setModalReturnState(UiState state) { modalReturnState_ = state; }
void MapFlow::setAfterShopAction(AfterShopAction action) { afterShopAction_ = action; }
void MapFlow::setSpeed(float speed) { speed_ = speed; }

void MapFlow::setNameInputReturn(const std::u16string& where) { nameInputReturn_ = where; }
void MapFlow::setShopReturn(const std::u16string& where) { shopReturn_ = where; }
void MapFlow::setEnteredName(const std::u16string& name) { enteredName_ = name; }
void MapFlow::selectSpellButton(HUDSpellButton* button) { selectedSpellButton_ = button; }
